"""The panel's exit on a real X display (run through scenarios.py): the question asked
with changed presets, its saves to a unit that is slow or never ready, and a close from the
window manager, which runs the same saves under the session token."""

import os
import re
import subprocess

import panel
import wmclose
import xreal
from panel import Panel, select, pause
from xreal import Session, check, wait_for


UNIT_AREA_WRITE = r"^(PrepareBlock|MemWrite 0x0005C)"


def choose(s, box, buttons, label):
    """Clicks the button of a question that shows label."""
    labels = [b[0] for b in buttons]
    check(label in labels, "the question offers %s, no \"%s\"" % (labels, label))
    s.click(box, *dict(buttons)[label])


def change_then_choose_at_exit(s, sim_args, row, choice):
    """The panel against a simulator started with sim_args: the preset of list row `row`
    selected, its module in slot 3 switched, EXIT pressed and `choice` clicked in the
    question. Returns the simulator, the program, the panel, the question box and the
    transcript's length before the choice."""
    sim = s.start_sim(1, sim_args)
    app = s.start("Qorremote")
    p = Panel(s)
    select(p, sim, row)
    p.switch_module(3)
    sim.wait_quiet(0.5)
    n = sim.count()
    box, buttons = p.exit_question()
    print("the question offers %s" % [b[0] for b in buttons])
    choose(s, box, buttons, choice)
    return sim, app, p, box, n


def exit_question_with_changed_card_preset():
    """Card preset A changed, nothing else: EXIT must offer the card's save; chosen, it
    writes the card, leaves the unit's 100 presets alone and ends the program."""
    s = Session("n")
    try:
        sim, app, p, box, n = change_then_choose_at_exit(s, [], 17, "Save to Card")
        asked = []

        def ended():
            if app.poll() is not None:
                return True
            more = [w for w in s.windows(panel.MESSAGE_TITLE) if w != box]
            if more:
                asked.extend(b[0] for b in p.message_labels(more[-1]))
            return bool(more)
        wait_for(ended, 60, "the program neither ended nor asked again within 60 s")
        card = [l for l in sim.incoming(n) if l.text.startswith("SmartCardWrite")]
        unit = [l.text for l in sim.incoming(n) if re.search(UNIT_AREA_WRITE, l.text)]
        print("after the choice: %d card writes, %d writes of the unit's preset area; the program %s"
              % (len(card), len(unit), "asked again" if asked else "ended"))
        check(not unit, "the unit's preset area was written: %d frames, first %r" % (len(unit), unit[:1]))
        check(card, "the card was not written")
        check(not asked, "a box came up after the card's save, with the buttons %s" % asked)
    finally:
        s.close()


def next_exit(s, p, app):
    """What a further EXIT does, which tells whether the changes still count as unsaved."""
    p.button("ExitButton")
    try:
        asked = wait_for(lambda: app.poll() is not None or s.windows(panel.MESSAGE_TITLE), 5)
    except xreal.Failure:
        return "the next EXIT did nothing"
    return "the next EXIT %s" % ("ended the program without asking" if asked is True else "asked again")


def exit_question_with_never_ready_unit():
    """An internal preset changed, EXIT, "Save to Unit" to a unit whose block preparation
    never reports ready: a message must say so, the program stays open and the next
    EXIT asks again."""
    s = Session("o")
    try:
        sim, app, p, box, n = change_then_choose_at_exit(s, ["--busy-polls", "100", "--refuse-while-busy"], 0,
                                                         "Save to Unit")
        sim.wait_line("^PrepareBlock", since=n, timeout=10, text="no block preparation")
        sim.wait_quiet(1.0, timeout=60)  # the save's last frame

        def message():
            if app.poll() is not None:
                return "ended"
            ws = [w for w in s.windows(panel.MESSAGE_TITLE) if w != box]
            return ws[-1] if ws else None
        try:
            shown = wait_for(message, 5)
        except xreal.Failure:
            shown = None
        polls = len([l for l in sim.incoming(n) if l.text.startswith("MemRead")])
        writes = len([l for l in sim.incoming(n) if l.text.startswith("MemWrite")])
        print("%d readiness polls, %d area frames; after the save %s"
              % (polls, writes, {None: "no message", "ended": "the program ended"}.get(shown, "a message showed")))
        if shown is None or shown == "ended":
            raise xreal.Failure("no message after the save to a unit that never reported ready; "
                                + ("the program ended" if shown else next_exit(s, p, app)))
        check(p.message_says(shown, "Error while Transmission"),
              "the message does not say \"Error while Transmission\"")
        p.answer_message()
        pause(1.0)
        check(app.poll() is None, "the program ended after the message")
        again, buttons = p.exit_question()
        print("EXIT again: the question offers %s" % [b[0] for b in buttons])
        check("Save to Unit" in [b[0] for b in buttons], "the second question offers %s, no \"Save to Unit\""
              % [b[0] for b in buttons])
        s.xdo("windowfocus", again)
        s.key("Escape")
        s.gone(panel.MESSAGE_TITLE)
        check(app.poll() is None, "the program ended after Cancel")
    finally:
        s.close()


def window_manager_close_saves_under_the_token():
    """A changed preset, the window closed by the window manager (WM_DELETE_WINDOW, as
    the title bar's button and Alt+F4 send it), "Save to Unit" to a unit that takes its
    time to prepare the block, and a keep-alive due and a scripted recall arriving while
    it does: the save's frames must reach the unit in one piece (GetPermissions, the
    preparation, readiness polls, the area), and the recall must either wait and play
    after the save or be refused with a true reason."""
    s = Session("p")
    try:
        sim = s.start_sim(1, ["--busy-polls", "3"])
        app = s.start("Qorremote")
        p = Panel(s)
        select(p, sim, 0)
        p.switch_module(3)
        sim.wait_quiet(0.5)
        n = sim.count()
        wmclose.close_window(s.display, p.wid)
        box = s.window(panel.MESSAGE_TITLE, 10)
        buttons = p.message_labels(box)
        print("the close asks, offering %s" % [b[0] for b in buttons])
        choose(s, box, buttons, "Save to Unit")
        sim.wait_line("^PrepareBlock", since=n, timeout=20, text="no block preparation")
        recall = subprocess.Popen([os.path.join(xreal.BIN, "qorctl"), "-com", "1", "recall", "7"], env=s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            said, _ = recall.communicate(timeout=90)
        except subprocess.TimeoutExpired:
            recall.kill()
            said, _ = recall.communicate()
            raise xreal.Failure("qorctl recall did not end within 90 s: %r" % said)
        wait_for(lambda: app.poll() is not None, 60, "the program did not end after the save")
        sim.wait_quiet(1.0)
        frames = [l.text for l in sim.incoming(n)]
        names = [t.split(" ")[0] for t in frames]
        first = names.index("PrepareBlock")
        last = max(i for i, t in enumerate(frames) if t.startswith("MemWrite 0x0005"))
        between = sorted(set(names[first + 1:last + 1]) - {"MemRead", "MemWrite"})
        print("save: %s, PrepareBlock, %d frames up to the area's last; qorctl said %r (exit %d)"
              % (names[first - 1] if first else "-", last - first, said.strip(), recall.returncode))
        check(first > 0 and names[first - 1] == "GetPermissions",
              "the preparation was not preceded by GetPermissions: %s" % names[max(0, first - 3):first + 1])
        check(not between, "frames of another action inside the save: %s" % between)
        played = [t for t in frames[last + 1:] if t.startswith("ModuleParam")]
        if recall.returncode == 0:
            check(said.startswith("7 "), "qorctl recall 7 succeeded but said %r" % said)
            check(played, "qorctl said the recall played, but the unit got no activation after the save")
        else:
            check("closed the connection" not in said,
                  "the recall was refused with an untrue reason: %r" % said)
            check("ending" in said or "busy" in said, "the recall was refused without a reason: %r" % said)
    finally:
        s.close()
