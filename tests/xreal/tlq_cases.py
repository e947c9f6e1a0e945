"""The configuration program's cases on a real X display (run through scenarios.py):
saves cut or refused by the unit, loads that fail, input while a save waits, the exit
question. Controls are found through the program's widget map."""

import os
import re
import time

import xreal
from panel import pause
from xreal import Session, check, wait_for


TLQ_MAIN = "^REZorerove - Configuration"
TLQ_MESSAGE = "^(QOR|REZorerove|KVN|KELTRAVON)$"


def start_tlq(s):
    """Starts Tlq, types the default password; returns its main window."""
    s.start("Tlq", cwd=s.dir)
    s.window("^REZorerove Configuration$", 20)
    pause(0.3)
    s.type("QORdigital")
    s.key("Return")
    main = s.window(TLQ_MAIN, 20)
    pause(0.5)
    return main


def tlq_startup_frames(s, args=()):
    sim = s.start_sim(1, args)
    start_tlq(s)
    sim.wait_quiet(0.5)
    n = len(sim.incoming())
    for proc in (s.app, sim.proc):
        proc.terminate()
        proc.wait(10)
    wait_for(lambda: not os.path.exists(os.path.join(s.ports, "COM1")), 5, "qorsim left its link")
    return n


def tlq_save_cut_mid_record():
    """Tlq's Save to Unit with the line hung up at the fourth of the record's seven
    frames and plugged in again under the message: after OK the unit must get
    neither the end marker nor the closing command."""
    s = Session("d")
    try:
        n0 = tlq_startup_frames(s)
        # The preparation, one readiness poll, three record frames answered.
        sim = s.start_sim(1, ["--hang-up-after", str(n0 + 5), "--replug-after", "300"])
        main = start_tlq(s)
        sim.wait_quiet(0.5)
        s.xdo("windowfocus", main)
        s.key("alt+u")
        pause(0.3)
        s.key("t")
        s.window("^REZorerove$", 10)
        s.key("alt+y")
        cut = sim.wait_line(r"\(hang-up\)$", timeout=30, text="the line was never cut")
        print("cut at %r" % cut.text)
        box = s.window(TLQ_MESSAGE, 40)
        pause(0.6)  # the new line is there before the user answers
        before_ok = sim.count()
        s.xdo("windowfocus", box)
        s.key("Return")
        end = time.monotonic() + 4
        while time.monotonic() < end:
            more = s.windows(TLQ_MESSAGE)
            if more:
                s.xdo("windowfocus", more[-1])
                s.key("Return")
                end = time.monotonic() + 4
            pause(0.1)
        sim.wait_quiet(1.5)
        closing = [l for l in sim.incoming(cut.index + 1)
                   if l.text.startswith(("MemWrite 0x0005BFFF", "WriteEnd"))]
        print("%d frames after OK; closing frames after the cut: %s"
              % (len(sim.incoming(before_ok)), [l.text for l in closing]))
        check(not closing, "the unit got the closing frames after the cut: %s" % [l.text for l in closing])
    finally:
        s.close()


# Controls on Tlq's first page, by the names the program gives them: (radio group,
# item). Found through the program's widget map, so the machine's fonts may move them.
TLQ_44KHZ = ("Frequency", 1)
TLQ_RADICAL_READ = ("SmartCard", 1)
TLQ_SMART_CARD_OFF = ("SmartCard", 2)  # "Disable"
TLQ_PAGES = "PageControl1"  # the tab widget: the pages, without menu bar and status line
TLQ_QUESTION = "^REZorerove$"
CONFIG_ADDRESS = 0x058000
CONFIG_SIZE = 56
CONFIG_MARKER_ADDRESS = 0x05BFFF
MARKER_LINE = r"^MemWrite 0x0005BFFF n=1: 55$"


def tlq_title(s, main):
    return s.xdo("getwindowname", main).rstrip("\n")


def tlq_edit(s, main, control):
    """A click on a setting (radio group, item); waits until the title marks the
    record as edited."""
    s.click_control(main, *control)
    wait_for(lambda: tlq_title(s, main).endswith(".tlq*"), 10,
             "the title does not mark the edit: %r" % tlq_title(s, main))


def tlq_menu(s, main, menu, item, shows):
    """A menu item by its keys; returns the window it opens (title matching shows).
    A loaded machine may take the item's key before the menu is open: then the
    menu is closed and the keys go again."""
    for attempt in range(3):
        s.xdo("windowfocus", main)
        s.key("alt+" + menu)
        pause(0.3)
        s.key(item)
        try:
            return wait_for(lambda: (s.windows(shows) or [None])[-1], 8)
        except xreal.Failure:
            s.key("Escape")
            s.key("Escape")
    return s.window(shows, 1)


def tlq_save_to_unit(s, main):
    tlq_menu(s, main, "u", "t", TLQ_QUESTION)
    s.key("alt+y")


def tlq_answer_messages(s, quiet=3.0):
    """Answers every message box until none came for quiet seconds; returns how many."""
    n, end = 0, time.monotonic() + quiet
    while time.monotonic() < end:
        more = s.windows(TLQ_MESSAGE)
        if more:
            s.xdo("windowfocus", more[-1])
            s.key("Return")
            n += 1
            end = time.monotonic() + quiet
        pause(0.1)
    return n


def page_pixels(s, main):
    return s.grab(main)


def page_differs(s, main, a, b):
    """How much two grabs of the main window differ within the pages."""
    x, y, w, h = s.control_rect(main, TLQ_PAGES)
    return a.distance(x, y, b, x, y, w, h)


def unit_image(s, sim, path):
    """The unit's memory as qorsim saves it when it ends: (record bytes, marker byte)."""
    sim.proc.terminate()
    sim.proc.wait(10)
    with open(path, "rb") as f:
        data = f.read()
    return data[CONFIG_ADDRESS:CONFIG_ADDRESS + CONFIG_SIZE], data[CONFIG_MARKER_ADDRESS]


def written_record(sim, since=0):
    """{offset: byte} of the record as the MemWrite frames since a line wrote it."""
    out = {}
    for l in sim.incoming(since):
        m = re.match(r"^MemWrite 0x([0-9A-F]{8}) n=(\d+): ([0-9A-F ]*)$", l.text)
        if not m:
            continue
        at = int(m.group(1), 16) - CONFIG_ADDRESS
        for i, b in enumerate(bytes.fromhex(m.group(3))):
            if 0 <= at + i < CONFIG_SIZE:
                out[at + i] = b
    return out


def tlq_failed_save_leaves_no_marker():
    """Save to Unit of an edited record, the line hung up mid-record and plugged in
    again under the message: after OK the unit has no marker calling the record
    whole and got no closing command on the new line."""
    s = Session("g")
    try:
        n0 = tlq_startup_frames(s, ["--blank"])
        image = s.path("unit.img")
        # The preparation, one readiness poll, the marker cleared, two record frames.
        sim = s.start_sim(1, ["--blank", "--hang-up-after", str(n0 + 5), "--replug-after", "2000",
                              "--save", image])
        main = start_tlq(s)
        sim.wait_quiet(0.5)
        tlq_edit(s, main, TLQ_44KHZ)
        tlq_save_to_unit(s, main)
        cut = sim.wait_line(r"\(hang-up\)$", timeout=30, text="the line was never cut")
        seen = time.monotonic()
        s.window(TLQ_MESSAGE, 40)
        # The user answers once the unit is plugged in again (the same pty may come
        # back under the link: only the time tells).
        pause(max(0.0, seen + 2.4 - time.monotonic()))
        answered = tlq_answer_messages(s)
        sim.wait_quiet(1.0)
        after = [l.text for l in sim.incoming(cut.index + 1)]
        marker = [l.text for l in sim.incoming() if re.search(MARKER_LINE, l.text)]
        record, stored = unit_image(s, sim, image)
        print("cut at %r; %d messages answered; after the cut the unit got %s; marker in memory 0x%02X"
              % (cut.text, answered, after, stored))
        check(not marker, "the unit got the marker: %s" % marker)
        check(not any(t.startswith("WriteEnd") for t in after), "WriteEnd after the cut: %s" % after)
        check(stored != 0x55, "the unit's memory holds the marker 0x55 over a half record")
        check(tlq_title(s, main).endswith(".tlq*"), "the edit is no longer marked: %r" % tlq_title(s, main))
    finally:
        s.close()


def tlq_failed_load_keeps_edits():
    """Load from Unit after an edit (its question answered Discard), the unit silent
    after two blocks: the window shows the edit still and marks it unsaved."""
    s = Session("h")
    try:
        n0 = tlq_startup_frames(s)
        sim = s.start_sim(1, ["--silent-after", str(n0 + 2)])
        main = start_tlq(s)
        sim.wait_quiet(0.5)
        tlq_edit(s, main, TLQ_44KHZ)
        pause(0.3)
        before = page_pixels(s, main)
        n = sim.count()
        box = tlq_menu(s, main, "u", "f", TLQ_QUESTION)  # "Save changes?"
        s.click_control(box, text="Discard", cls="QPushButton")
        sim.wait_line("^MemRead", since=n, timeout=10, text="Load from Unit read nothing")
        s.window(TLQ_MESSAGE, 60)
        answered = tlq_answer_messages(s)
        reads = [l for l in sim.incoming(n) if l.text.startswith("MemRead")]
        pause(0.3)
        after = page_pixels(s, main)
        d = page_differs(s, main, before, after)
        print("%d reads, %d messages answered; title %r; page differs by %d"
              % (len(reads), answered, tlq_title(s, main), d))
        check(answered, "no message said the load failed")
        check(d == 0, "the window changed after the failed load (difference %d)" % d)
        check(tlq_title(s, main).endswith(".tlq*"), "the edit is no longer marked: %r" % tlq_title(s, main))
    finally:
        s.close()


def tlq_click_during_busy_save_changes_nothing():
    """Save to Unit while the unit prepares its block for 20 polls; a click on
    another sample rate meanwhile: the window afterwards shows what the unit got."""
    s = Session("i")
    try:
        sim = s.start_sim(1, ["--busy-polls", "20"])
        main = start_tlq(s)
        sim.wait_quiet(0.5)
        tlq_edit(s, main, TLQ_RADICAL_READ)
        pause(0.3)
        before = page_pixels(s, main)
        n = sim.count()
        tlq_save_to_unit(s, main)
        prep = sim.wait_line("^PrepareBlock", since=n, timeout=15, text="no block preparation")
        sim.wait_line("^MemRead", since=prep.index + 1, timeout=10, text="no readiness poll")
        s.window("^Processing$", 10)
        s.click_control(main, *TLQ_44KHZ)
        s.click_control(main, *TLQ_SMART_CARD_OFF)
        clicked = sim.count()
        end = sim.wait_line("^WriteEnd", since=prep.index + 1, timeout=60, text="the save never ended")
        check(end.index >= clicked, "the save had ended before the clicks")
        s.gone("^Processing$", 10)
        answered = tlq_answer_messages(s, 1.5)
        pause(0.3)
        after = page_pixels(s, main)
        d = page_differs(s, main, before, after)
        written = written_record(sim, prep.index + 1)
        polls = len([l for l in sim.incoming(prep.index + 1) if l.text.startswith("MemRead")
                     and l.index < end.index])
        print("%d polls; %d record bytes written, sync flags 0x%02X; page differs by %d; %d messages"
              % (polls, len(written), written.get(4, -1), d, answered))
        check(len(written) == CONFIG_SIZE, "the unit got %d of %d record bytes" % (len(written), CONFIG_SIZE))
        check(d == 0, "the clicks during the save changed the window (difference %d)" % d)
        check(written[4] & 1 == 0, "the unit got 44.1 kHz, clicked during the save")
        # What the window shows, saved to a file, is what the unit holds.
        shown = s.path("shown.tlq")
        dialog = tlq_menu(s, main, "f", "a", "Save")
        pause(0.5)
        s.xdo("windowfocus", dialog)
        s.type(shown)
        s.key("Return")
        wait_for(lambda: os.path.exists(shown) and os.path.getsize(shown) == CONFIG_SIZE, 15,
                 "the window's record was not saved to %s" % shown)
        with open(shown, "rb") as f:
            file_bytes = f.read()
        unit_bytes = bytes(written[i] for i in range(CONFIG_SIZE))
        print("window %s\nunit   %s" % (file_bytes.hex(), unit_bytes.hex()))
        check(file_bytes == unit_bytes, "the window shows another record than the unit holds")
    finally:
        s.close()


def tlq_busy_save_given_up(label, give_up):
    """Save to Unit while the unit prepares its block for 185 polls: giving up on
    the progress window ends the wait; no record frame and no marker reach the unit."""
    s = Session(label)
    try:
        image = s.path("unit.img")
        sim = s.start_sim(1, ["--blank", "--busy-polls", "185", "--save", image])
        main = start_tlq(s)
        sim.wait_quiet(0.5)
        tlq_edit(s, main, TLQ_44KHZ)
        n = sim.count()
        tlq_save_to_unit(s, main)
        prep = sim.wait_line("^PrepareBlock", since=n, timeout=15, text="no block preparation")
        sim.wait_line("^MemRead", since=prep.index + 1, timeout=10, text="no readiness poll")
        progress = s.window("^Processing$", 10)
        pause(0.3)
        pressed = time.monotonic()
        give_up(s, progress)
        s.window(TLQ_MESSAGE, 15)
        took = time.monotonic() - pressed
        answered = tlq_answer_messages(s, 1.5)
        s.gone("^Processing$", 5)
        sim.wait_quiet(1.0)
        after = [l.text for l in sim.incoming(prep.index + 1) if not l.text.startswith(("MemRead", "KeepAlive"))]
        record_frames = written_record(sim, prep.index + 1)
        record, stored = unit_image(s, sim, image)
        print("message %.1f s after giving up; %d answered; after the preparation (polls aside): %s; marker 0x%02X"
              % (took, answered, after, stored))
        check(not record_frames, "record frames reached the unit: %s" % sorted(record_frames))
        check(not any(re.search(MARKER_LINE, t) for t in after), "the unit got the marker")
        check(stored != 0x55, "the unit's memory holds the marker 0x55")
        check(took < 10, "the wait ended %.1f s after giving up" % took)
    finally:
        s.close()


def tlq_escape_ends_busy_save():
    def escape(s, progress):
        s.xdo("windowfocus", progress)
        s.key("Escape")
    tlq_busy_save_given_up("j1", escape)


def tlq_cancel_ends_busy_save():
    tlq_busy_save_given_up("j2", lambda s, progress: s.click_control(progress, "CancelButton"))


def tlq_exit_asks_before_dropping_edits():
    """An edit, then File > Exit: the program asks first; Cancel keeps it open with
    the edit."""
    s = Session("k")
    try:
        s.start_sim(1)
        main = start_tlq(s)
        tlq_edit(s, main, TLQ_44KHZ)
        title = tlq_title(s, main)
        box = tlq_menu(s, main, "f", "x", TLQ_QUESTION)
        pause(0.3)
        s.xdo("windowfocus", box)
        s.key("Escape")
        s.gone(TLQ_QUESTION, 10)
        pause(1.0)
        print("title %r; program %s" % (title, "running" if s.app.poll() is None else "ended"))
        check(title.endswith("NoName.tlq*"), "the title does not mark the edit: %r" % title)
        check(s.app.poll() is None, "the program ended after Cancel")
        check(s.windows(TLQ_MAIN), "the main window is gone")
        check(tlq_title(s, main) == title, "the title changed to %r" % tlq_title(s, main))
    finally:
        s.close()
