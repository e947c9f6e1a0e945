#!/usr/bin/env python3
"""End-to-end cases on a real X display: `scenarios.py NAME` runs one of them.

Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on the machine).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # run from the source tree: leave no caches there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xreal  # noqa: E402
import panel  # noqa: E402
from exit_cases import (  # noqa: E402
    exit_question_with_changed_card_preset, exit_question_with_never_ready_unit,
    window_manager_close_saves_under_the_token)
from tlq_cases import (  # noqa: E402
    tlq_save_cut_mid_record, tlq_failed_save_leaves_no_marker, tlq_failed_load_keeps_edits,
    tlq_click_during_busy_save_changes_nothing, tlq_escape_ends_busy_save, tlq_cancel_ends_busy_save,
    tlq_exit_asks_before_dropping_edits)
from panel import Panel, select, pause  # noqa: E402
from xreal import Session, check, wait_for  # noqa: E402

KEEPALIVE = "0x36"
MODULE_PARAM = "0x73"  # also the placement frames: same command code
LATE_MS = 400

# The compressor's first two knobs: field shift, width, signed, pot position -> value,
# value -> pot position (as the editor draws a stored value).
COMP_KNOBS = {1: (8, 8, False, lambda p: p * 90 // 100 + 10, lambda v: (v * 100 - 1000) // 90),  # ratio
              2: (0, 8, True, lambda p: p * 60 // 100 - 50, lambda v: (v * 100 + 5000) // 60)}  # threshold


def field(word, shift, width, signed):
    v = (word >> shift) & ((1 << width) - 1)
    return v - (1 << width) if signed and v >> (width - 1) else v


def activation_lines(sim, since):
    return [l for l in sim.incoming(since) if not l.text.startswith("KeepAlive")]


def preset_click_during_late_keepalive():
    """A preset row clicked while a keep-alive waits for its late answer: the
    activation must reach the unit at once, not with the next input."""
    s = Session("a")
    try:
        sim = s.start_sim(1, ["--answer-delay", "%s=%d" % (KEEPALIVE, LATE_MS)])
        s.start("Qorremote")
        p = Panel(s)
        select(p, sim, 0)  # starts the keep-alive timer
        for attempt in range(3):
            n = sim.count()
            ka = sim.wait_line("^KeepAlive$", since=n, timeout=5, text="no keep-alive tick")
            clicked = time.monotonic()
            p.row(4 + attempt)
            try:
                end = sim.wait_line("^ActivationEnd", since=ka.index + 1, timeout=4)
            except xreal.Failure:
                got = activation_lines(sim, ka.index + 1)
                raise xreal.Failure("click during a late keep-alive: %d activation frames within 4 s" % len(got))
            took = time.monotonic() - clicked
            frames = len(activation_lines(sim, ka.index + 1))
            print("attempt %d: %d frames, activation complete %.2f s after the click" % (attempt, frames, took))
            check(took <= 2.5, "the activation took %.2f s" % took)
    finally:
        s.close()


def editor_keys_during_late_sends():
    """Undo, Space, a click on the switch and a key on a second knob, each while a
    knob's word waits for its late acknowledgement: the unit's last word for the
    module must equal the panel's."""
    s = Session("b")
    try:
        sim = s.start_sim(1, ["--answer-delay", "%s=%d" % (MODULE_PARAM, LATE_MS), "--delays-off"])
        s.start("Qorremote")
        p = Panel(s)
        select(p, sim, 0)
        record = p.save_file(s.path("before.qor"))[0]
        slot = record["chain"].index(3)  # the compressor
        sim.toggle_delays()
        wait_for(lambda: "answer delays on" in sim.output(), 5, "delays not switched on")
        ed = p.editor(p.open_editor(slot), "CompForm")

        notes = []

        def sent(since, step):
            """The next compressor word from transcript line since; None after 2 s."""
            try:
                return sim.wait_line("^ModuleParam block=26 slot=%d " % slot, since=since, timeout=2)
            except xreal.Failure:
                notes.append("%s: no word sent" % step)
                return None

        # Knob 1 turned; Ctrl+Z while its word waits.
        n = sim.count()
        ed.press_pot(1)
        ed.drag_to(1, 8)
        sent(n, "knob 1")
        s.key("ctrl+z")
        ed.drag_to(1, 16)
        s.release()
        # Space while the next word waits.
        sim.wait_quiet(0.6)
        n = sim.count()
        ed.press_pot(1)
        ed.drag_to(1, 6)
        sent(n, "knob 1 before Space")
        s.key("space")
        s.release()
        # A click on the switch while a word waits.
        sim.wait_quiet(0.6)
        n = sim.count()
        ed.press_pot(1)
        ed.drag_to(1, -10)
        sent(n, "knob 1 before the switch")
        s.release()
        ed.switch()
        # A key on knob 2 while knob 1's word waits.
        ed.touch_pot(2)
        sim.wait_quiet(0.6)
        n = sim.count()
        ed.press_pot(1)
        ed.drag_to(1, 12)
        sent(n, "knob 1 before Up on knob 2")
        s.release()
        s.key("Up")
        s.key("Up")
        sim.wait_quiet(2.0)
        knobs, lit = ed.shown_positions(ed.pots()), ed.switch_shown_on()
        ed.close()
        sim.toggle_delays()
        sim.wait_quiet(1.0)

        row_lit = p.module_shown_on(slot, 3)
        held = p.save_file(s.path("after.qor"))[0]["words"][7]
        live = sim.live_words()[(26, slot)]
        # A knob agrees with a value when turning it there gives the value, or when
        # the editor draws the value there (the two mappings do not round-trip).
        shown = {n: pos for n, pos in zip(ed.pots(), knobs) if n in COMP_KNOBS}
        played = {n: field(live, *COMP_KNOBS[n][:3]) for n in COMP_KNOBS}
        agree = all(COMP_KNOBS[n][3](shown[n]) == played[n] or COMP_KNOBS[n][4](played[n]) == shown[n]
                    for n in COMP_KNOBS)
        print("panel 0x%08X, unit 0x%08X, knob positions %s, unit plays %s, switch %s; %s"
              % (held, live, shown, played, "on" if lit else "off", "; ".join(notes) or "every step sent"))
        check(held == live, "the compressor's word: panel 0x%08X, unit 0x%08X" % (held, live))
        check(lit == bool(live & 0x10000000), "the editor's switch shows %s, the unit plays it %s"
              % ("on" if lit else "off", "on" if live & 0x10000000 else "off"))
        check(row_lit == bool(live & 0x10000000), "the module row shows the compressor %s, the unit plays it %s"
              % ("on" if row_lit else "off", "on" if live & 0x10000000 else "off"))
        check(agree, "the knobs stand at %s, the unit plays %s" % (shown, played))
    finally:
        s.close()


def startup_frames(s):
    """Frames the unit gets from a start of the panel up to its first idle moment."""
    sim = s.start_sim(1)
    app = s.start("Qorremote")
    Panel(s)
    sim.wait_quiet(0.5)
    n = len(sim.incoming())
    for proc in (app, sim.proc):
        proc.terminate()
        proc.wait(10)
    wait_for(lambda: not os.path.exists(os.path.join(s.ports, "COM1")), 5, "qorsim left its link")
    return n


def pull_cable_during_save(label, frames_into_save, what):
    """SAVE TO UNIT with the line hung up at a frame of the save and plugged in again
    300 ms later, under the loss message: after OK the new line must get no area or
    header frames."""
    s = Session(label)
    try:
        n0 = startup_frames(s)
        sim = s.start_sim(1, ["--hang-up-after", str(n0 + frames_into_save), "--replug-after", "300"])
        s.start("Qorremote")
        p = Panel(s)
        sim.wait_quiet(0.5)
        p.button("SaveQORButton")
        # The start-up list holds placeholders: the panel asks before writing them.
        p.answer_yes()
        cut = sim.wait_line(r"\(hang-up\)$", timeout=30, text="the line was never cut")
        print("cut at %r (%s)" % (cut.text, what))
        s.window(panel.MESSAGE_TITLE, 30)
        pause(0.6)  # the new line is there before the user answers
        before_ok = sim.count()
        p.answer_message()
        # Later messages of the same failure are answered too.
        end = time.monotonic() + 4
        while time.monotonic() < end:
            if s.windows(panel.MESSAGE_TITLE):
                p.answer_message()
                end = time.monotonic() + 4
            pause(0.1)
        sim.wait_quiet(1.5)
        after = [l for l in sim.incoming(before_ok) if l.text.startswith(("MemWrite", "PrepareBlock"))]
        print("%d area/header frames after OK" % len(after))
        if after:
            raise xreal.Failure("%d area/header frames reached the unit after OK, first %r"
                                % (len(after), after[0].text))
    finally:
        s.close()


def pull_cable_at_block_preparation():
    # GetPermissions, then the block preparation.
    pull_cable_during_save("c1", 1, "block preparation")


def pull_cable_mid_area():
    # GetPermissions, the preparation, one readiness poll, then 40 records of 13 frames.
    pull_cable_during_save("c2", 3 + 40 * 13, "record 40 of the area")


def foreign_device_on_com1():
    """Another device answers the identification on COM1, the unit is on COM2, no
    port given: the panel must work with COM2."""
    s = Session("e")
    try:
        foreign = s.start_sim(1, ["--identity", "XYZ modem 2000"])
        unit = s.start_sim(2)
        s.start("Qorremote")
        p = Panel(s)
        # The search may still run when the window shows: the unit has answered first.
        wait_for(unit.incoming, 20, "COM2 was never probed (COM1 got %d frames)" % len(foreign.incoming()))
        unit.wait_quiet(0.5)
        n = unit.count()
        p.row(2)
        try:
            unit.wait_line("^ActivationEnd", since=n, timeout=10)
        except xreal.Failure:
            raise xreal.Failure("the unit on COM2 got no activation (COM1 got %d frames, COM2 %d)"
                                % (len(foreign.incoming()), len(unit.incoming()))) from None
        print("COM1 got %d frames, COM2 %d" % (len(foreign.incoming()), len(unit.incoming())))
    finally:
        s.close()


def reconnect_to_unit_playing_another_preset():
    """Preset 3 selected, the cable pulled, a unit that plays another preset plugged
    in: the panel may show preset 3 as playing only if that unit got it, so a click
    on preset 3 must reach the new unit."""
    s = Session("f")
    try:
        old = s.start_sim(1)
        s.start("Qorremote")
        p = Panel(s)
        select(p, old, 2)
        old.proc.terminate()
        old.proc.wait(10)
        wait_for(lambda: not os.path.exists(os.path.join(s.ports, "COM1")), 5, "qorsim left its link")
        pause(1.5)  # the panel notices the loss with its next keep-alive
        new = s.start_sim(1, ["--active-preset", "0,7"])
        # The loss is reported once; the panel finds the unit again by itself.
        end = time.monotonic() + 10
        while time.monotonic() < end and not new.incoming():
            if s.windows(panel.MESSAGE_TITLE):
                p.answer_message()
            pause(0.1)
        while s.windows(panel.MESSAGE_TITLE):
            p.answer_message()
        check(new.incoming(), "the panel never talked to the new unit")
        new.wait_quiet(1.0)
        lit = p.lit_rows()
        heard = any(l.text.startswith("ActivationEnd") for l in new.incoming())
        print("after the reconnect rows %s are drawn selected; the new unit %s an activation"
              % (lit, "got" if heard else "did not get"))
        check(2 not in lit or heard, "preset 3 is drawn selected, but the new unit never got it")
        p.row(2)
        pause(2.0)
        got = [l.text for l in new.incoming() if l.text.startswith("ActivationEnd")]
        print("new unit got %d frames, %d activations" % (len(new.incoming()), len(got)))
        check(got, "the new unit never got preset 3")
    finally:
        s.close()


COMP, EXPANDER, DEESSER = 3, 2, 7
COMP_BLOCK = 26


def comp_words(sim, slot, since):
    """The compressor-block words the unit got for a slot from transcript line since."""
    return [p[2] for p in (xreal.module_param(l.text) for l in sim.incoming(since))
            if p and p[0] == COMP_BLOCK and p[1] == slot]


def knob_agrees(n, position, word):
    """True when compressor knob n standing at position shows the word's value."""
    value = field(word, *COMP_KNOBS[n][:3])
    return COMP_KNOBS[n][3](position) == value or COMP_KNOBS[n][4](value) == position


def knobs_agree(shown, word):
    """True when the compressor knobs shown (pot -> position) stand where the word puts
    them: turning a knob there gives the word's value, or the editor draws that value
    there (the two mappings do not round-trip)."""
    return all(knob_agrees(n, shown[n], word) for n in COMP_KNOBS)


def editor_follows_module_after_undone_move():
    """The compressor dragged onto another slot, its editor opened there, the move
    undone from the editor: the editor's knob words must go to the compressor's slot,
    not to the slot it left, which now holds another module."""
    s = Session("l")
    try:
        sim = s.start_sim(1)
        s.start("Qorremote")
        p = Panel(s)
        select(p, sim, 0)
        old = 10  # the compressor's place in the preset as the panel starts
        new = 8
        check(p.shown_kind(old) == COMP, "slot %d shows kind %d, not the compressor" % (old, p.shown_kind(old)))
        n = sim.count()
        p.drag_module(old, new)
        sim.wait_line("^ActivationEnd", since=n, timeout=10, text="the move was never played")
        check(p.shown_kind(new) == COMP, "after the drag slot %d shows kind %d, not the compressor"
              % (new, p.shown_kind(new)))
        ed = p.editor(p.open_editor(new), "CompForm")
        n = sim.count()
        s.xdo("windowfocus", ed.wid)
        s.key("ctrl+z")
        sim.wait_line("^ActivationEnd", since=n, timeout=10, text="the undone move was never played")
        sim.wait_quiet(0.5)
        row = {slot: p.shown_kind(slot) for slot in (new, new + 1, old)}
        print("after Ctrl+Z the row shows kinds %s at slots %s" % (list(row.values()), list(row)))
        check(row[old] == COMP and row[new] == EXPANDER,
              "after Ctrl+Z the row shows %s, not the compressor back at slot %d" % (row, old))
        ed.touch_pot(1)
        # The ratio stands at its left end; its first step keeps 1.0 : 1 and sends nothing,
        # each of the next three changes the word.
        s.key("Right")
        sim.wait_quiet(0.5)
        n = sim.count()
        for _ in range(3):
            s.key("Right")
            pause(0.1)
        sim.wait_quiet(1.0)
        at_old, at_left = comp_words(sim, old, n), comp_words(sim, new, n)
        shown = dict(zip((1, 2), ed.shown_positions((1, 2))))
        live = sim.live_words().get((COMP_BLOCK, old))
        print("three Right keys: %d words to slot %d (the compressor's), %d to slot %d (the expander's);"
              " the editor shows %s, the unit's compressor word is %s"
              % (len(at_old), old, len(at_left), new, shown, "0x%08X" % live if live is not None else None))
        check(not at_left, "%d compressor words went to slot %d, which holds the expander" % (len(at_left), new))
        check(len(at_old) == 3, "the compressor at slot %d got %d words, not 3" % (old, len(at_old)))
        check(knobs_agree(shown, live), "the editor shows %s, the unit's compressor word is 0x%08X" % (shown, live))
        ed.close()
    finally:
        s.close()


def activation_words(sim, since, timeout=10, text="no activation"):
    """{(block, slot): word} of the next whole activation from transcript line since."""
    end = sim.wait_line("^ActivationEnd", since=since, timeout=timeout, text=text)
    out = {}
    for l in sim.incoming(since):
        if l.index >= end.index:
            break
        p = xreal.module_param(l.text)
        if p:
            out[(p[0], p[1])] = p[2]
    return out, end


def b_shown_in_row_and_editor():
    """A module switched on in the row and a compressor knob turned, the editor kept
    open, F2: the unit plays the stored preset, and the row and the editor show it
    and the editor takes no keys; F2 again: the edited preset plays and shows again."""
    s = Session("m")
    try:
        sim = s.start_sim(1)
        s.start("Qorremote")
        p = Panel(s)
        n = sim.count()
        select(p, sim, 0)
        stored, _ = activation_words(sim, n)
        dees, comp = 3, 10  # the de-esser's and the compressor's slots as the panel starts
        check(p.shown_kind(dees) == DEESSER and p.shown_kind(comp) == COMP,
              "the row shows kinds %d and %d at slots %d and %d" % (p.shown_kind(dees), p.shown_kind(comp), dees, comp))
        stored_on = p.module_shown_on(dees, DEESSER)
        p.switch_module(dees)
        wait_for(lambda: p.module_shown_on(dees, DEESSER) != stored_on, 5, "the switch does not show in the row")
        ed = p.editor(p.open_editor(comp), "CompForm")
        stored_knob = ed.shown_positions((1,))[0]
        ed.touch_pot(1)
        for _ in range(4):
            s.key("Right")
            pause(0.1)
        sim.wait_quiet(0.8)
        edited = sim.live_words()
        edited_knob = ed.shown_positions((1,))[0]
        check(edited_knob != stored_knob, "the ratio knob did not turn (position %d)" % edited_knob)
        check(edited[(COMP_BLOCK, comp)] != stored[(COMP_BLOCK, comp)], "the knob sent no new compressor word")

        def shown_as(on, word):
            """The row's de-esser switch and the editor's ratio knob, once they show on and
            word: the views are redrawn before the activation starts, but the screen may
            lag behind (3 s at most)."""
            end = time.monotonic() + 3
            while True:
                row_on, knob = p.module_shown_on(dees, DEESSER), ed.shown_positions((1,))[0]
                if (row_on == on and knob_agrees(1, knob, word)) or time.monotonic() >= end:
                    return row_on, knob
                pause(0.1)

        def compare(side, words, on):
            n = sim.count()
            s.xdo("windowfocus", ed.wid)
            s.key("F2")
            got, _ = activation_words(sim, n, text="F2 (%s): no activation" % side)
            word = words[(COMP_BLOCK, comp)]
            row_on, editor_knob = shown_as(on, word)
            wrong = {k: (got.get(k), v) for k, v in words.items() if got.get(k) != v}
            print("F2 (%s): %d words played, %d not the %s ones; the row shows the de-esser %s, the editor's"
                  " ratio knob stands at %d" % (side, len(got), len(wrong), side, "on" if row_on else "off",
                                                 editor_knob))
            check(not wrong, "F2 (%s): the unit got other words than the %s preset's: %s"
                  % (side, side, {"%d/%d" % k: "%s not 0x%08X" % ("none" if v[0] is None else "0x%08X" % v[0], v[1])
                                  for k, v in wrong.items()}))
            check(row_on == on, "F2 (%s): the row shows the de-esser %s, the %s preset has it %s"
                  % (side, "on" if row_on else "off", side, "on" if on else "off"))
            check(knob_agrees(1, editor_knob, word), "F2 (%s): the editor's ratio knob stands at %d, the %s"
                  " preset's ratio is %d" % (side, editor_knob, side, field(word, *COMP_KNOBS[1][:3])))

        compare("stored", stored, stored_on)
        n = sim.count()
        s.key("Right")
        pause(1.0)
        sent = [l.text for l in sim.incoming(n) if not l.text.startswith("KeepAlive")]
        print("Right while B plays: %d frames" % len(sent))
        check(not sent, "a Right key while the stored preset plays sent %s" % sent)
        check(ed.shown_positions((1,))[0] == stored_knob, "a Right key while the stored preset plays turned the knob")
        compare("edited", edited, not stored_on)
        ed.close()
    finally:
        s.close()


TESTS = {f.__name__: f for f in (
    preset_click_during_late_keepalive,
    editor_keys_during_late_sends,
    pull_cable_at_block_preparation,
    pull_cable_mid_area,
    tlq_save_cut_mid_record,
    tlq_failed_save_leaves_no_marker,
    tlq_failed_load_keeps_edits,
    tlq_click_during_busy_save_changes_nothing,
    tlq_escape_ends_busy_save,
    tlq_cancel_ends_busy_save,
    tlq_exit_asks_before_dropping_edits,
    foreign_device_on_com1,
    reconnect_to_unit_playing_another_preset,
    editor_follows_module_after_undone_move,
    b_shown_in_row_and_editor,
    exit_question_with_changed_card_preset,
    exit_question_with_never_ready_unit,
    window_manager_close_saves_under_the_token,
)}

if __name__ == "__main__":
    sys.exit(xreal.run(TESTS, sys.argv))
