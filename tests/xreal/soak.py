#!/usr/bin/env python3
"""Seeded random soak of the remote panel with real X input against qorsim.

Random clicks on preset rows, module switches and drags in the module row, editors
opened and closed, knobs dragged, wheeled and keyed, switches clicked, undo and redo,
F2 (the stored preset B against the edited A) alone and in bursts, from the main
window and from an editor, late answers switched on and off, and the cable pulled
(at times in the middle of an action) and plugged in again: the loss is answered, a
preset clicked and a checkpoint made once the panel has found the unit again.

At every checkpoint the panel is asked which side plays (an editor shows its "B:
stored" mark while B plays): while B plays, the unit's module words and the module
row as drawn are compared with the preset as last saved; then the panel's current
preset is saved with SAVE TO FILE (which plays the edited preset again) and compared,
with the row as drawn, with the module words the unit got last.

  QOR_SOAK_SECONDS   length (default 120)
  QOR_SOAK_SEED      replays a run (the seed is printed at the start)
  QOR_SOAK_CHECK_EVERY  actions between two checkpoints (default 25)
  QOR_SOAK_DELAYS    late answers switched on and off, CODE=MS,... (default
                     0x36=350,0x73=120,0xF1=300: keep-alive, module frames, version)
  QOR_SOAK_REPLUG_MS how long a pulled cable stays out (default 1500)
Exit status 0 passed, 1 failed, 77 skipped.
"""

import os
import random
import sys
import time

sys.dont_write_bytecode = True  # run from the source tree: leave no caches there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import panel  # noqa: E402
import xreal  # noqa: E402
from panel import Panel, select  # noqa: E402
from xreal import Session  # noqa: E402

# Within the link's 500 ms answer window: late, never lost.
DELAYS = "0x36=350,0x73=120,0xF1=300"
# A quiet line for longer than any of those delays: no action of the panel is running.
QUIET = 0.6
SWITCHABLE = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}
DRAGGABLE = {2, 3, 4, 5, 6, 7, 11, 12, 13, 14}
ON_BIT = 0x10000000
# An editor's mark while the stored preset plays.
B_MARK = "B: stored, read-only (F2: back to edited)"
INPUT = 10  # the input module: it has an editor and stays in its slot


class Soak:
    def __init__(self, seed, seconds, every):
        self.rng = random.Random(seed)
        self.seed, self.seconds, self.every = seed, seconds, every
        self.log = []
        self.messages = 0
        self.current = None  # internal preset number selected last
        self.editor = None   # (Editor, slot) while an editor is open
        self.delays = False
        self.record = None   # the current preset's record at the last checkpoint
        self.lost = []       # row clicks the unit never heard of
        self.stored = None   # every record as saved at the last checkpoint: what B plays
        self.pulls = self.f2 = self.checks = self.b_checks = 0

    def note(self, text):
        self.log.append(text)

    def pause(self):
        time.sleep(self.rng.choice((0, 0, 0.05, 0.15, 0.3)))

    def run(self):
        s = self.s = Session("soak")
        try:
            delays = [a for d in (os.environ.get("QOR_SOAK_DELAYS") or DELAYS).split(",") if d
                      for a in ("--answer-delay", d)]
            replug = os.environ.get("QOR_SOAK_REPLUG_MS") or "1500"
            self.sim = s.start_sim(1, delays + ["--delays-off", "--replug-after", replug])
            s.start("Qorremote")
            self.p = Panel(s)
            self.current = 1
            select(self.p, self.sim, 0)
            self.checkpoint()
            end = time.monotonic() + self.seconds
            actions = 0
            while time.monotonic() < end:
                self.act()
                actions += 1
                self.answer_messages()
                if actions % self.every == 0:
                    self.checkpoint()
            self.checkpoint()
            print("seed %d: %d actions in %.0f s, %d cable pulls, %d F2 presses, %d checkpoints passed (%d of them"
                  " while B played), %d messages answered"
                  % (self.seed, actions, time.monotonic() - end + self.seconds, self.pulls, self.f2, self.checks,
                     self.b_checks, self.messages))
        except xreal.Failure as e:
            if "last actions" in str(e):
                raise
            raise xreal.Failure("%s\n(seed %d, replay with QOR_SOAK_SEED=%d) last actions:\n  %s"
                                % (e, self.seed, self.seed, "\n  ".join(self.log[-25:]))) from None
        finally:
            s.close()

    def answer_messages(self):
        while self.s.windows(panel.MESSAGE_TITLE):
            self.messages += 1
            self.note("message answered")
            self.p.answer_message()

    # -- actions

    def act(self):
        r = self.rng.random()
        if r < 0.05:
            self.sim.toggle_delays()
            self.delays = not self.delays
            self.note("late answers %s" % ("on" if self.delays else "off"))
            return
        if r < 0.065:
            self.pull()
            return
        if r < 0.13:
            self.press_f2()
            self.pause()
            return
        if self.editor:
            self.editor_action()
        else:
            self.panel_action()
        self.pause()

    def chain(self):
        return self.record["chain"] if self.record else []

    def panel_action(self):
        r = self.rng.random()
        chain = self.chain()
        if r < 0.25:
            self.click_row(self.rng.randrange(17))
        elif r < 0.45 and chain:
            slots = [i for i, k in enumerate(chain) if k in SWITCHABLE]
            slot = self.rng.choice(slots)
            self.note("switch slot %d" % slot)
            self.p.switch_module(slot)
        elif r < 0.75 and chain:
            slots = [i for i, k in enumerate(chain) if k in panel.EDITOR_SECTION]
            slot = self.rng.choice(slots)
            self.note("open editor of slot %d" % slot)
            self.sim.wait_quiet(QUIET)  # a press while a word is sent is ignored by design
            wid = self.p.open_editor(slot)
            self.editor = (self.p.editor(wid, panel.EDITOR_SECTION[chain[slot]]), slot)
        elif r < 0.85 and chain:
            slots = [i for i, k in enumerate(chain) if k in DRAGGABLE and 1 <= i <= 10]
            a = self.rng.choice(slots)
            b = self.rng.randrange(1, 11)
            self.note("drag module from slot %d to %d" % (a, b))
            self.drag_module(a, b)
            self.record = None
        else:
            key = self.rng.choice(("ctrl+z", "ctrl+z", "ctrl+shift+z", "ctrl+y"))
            self.note("main window key %s" % key)
            self.s.xdo("windowfocus", self.p.wid)
            self.s.key(key)
            self.record = None

    def click_row(self, row):
        self.note("row %d" % row)
        # A press while the panel is busy is ignored by design: the row is
        # clicked once the line is idle but for keep-alives, for longer than the
        # latest answer (an activation waits up to 300 ms for its version answer).
        self.sim.wait_quiet(QUIET)
        n = self.sim.count()
        self.p.row(row)
        if row + 1 != self.current:
            try:
                self.sim.wait_line("^ActivationEnd", since=n, timeout=15)
            except xreal.Failure:
                self.lost.append("row %d (action %d)" % (row, len(self.log)))
                self.note("row %d: no activation within 15 s" % row)
        self.current = row + 1
        self.record = None  # known again at the next checkpoint

    def press_f2(self):
        """F2 once or in a burst, to the open editor or the main window, with gaps
        from none to longer than a whole activation."""
        count = self.rng.choice((1, 1, 1, 2, 2, 3, 4, 6))
        gaps = [self.rng.choice((0, 0.05, 0.15, 0.4, 1.0)) for _ in range(count)]
        wid = self.editor[0].wid if self.editor else self.p.wid
        self.note("F2 x%d in the %s (gaps %s)" % (count, "editor" if self.editor else "main window",
                                                 ",".join("%g" % g for g in gaps)))
        self.s.xdo("windowfocus", wid)
        for gap in gaps:
            self.s.key("F2")
            self.f2 += 1
            time.sleep(gap)
        self.record = None

    def pull(self):
        """The cable pulled, at times just after an action was started; once the
        panel has found the unit again the loss is answered, a preset clicked and a
        checkpoint made."""
        self.pulls += 1
        r = self.rng.random()
        if r < 0.3:
            row = self.rng.randrange(17)
            self.note("row %d (not waited for)" % row)
            self.p.row(row)
        elif r < 0.45 and self.editor and self.editor[0].pots():
            self.note("editor key Right (not waited for)")
            self.editor[0].touch_pot(self.rng.choice(self.editor[0].pots()))
            self.s.key("Right")
        elif r < 0.6:
            self.note("F2 (not waited for)")
            self.s.xdo("windowfocus", self.editor[0].wid if self.editor else self.p.wid)
            self.s.key("F2")
            self.f2 += 1
        time.sleep(self.rng.choice((0, 0.05, 0.15, 0.4)))
        mark = self.sim.pull_cable()
        self.note("cable pulled")
        # Gone: editors close, nothing is selected once the unit is found again.
        self.editor, self.current, self.record = None, None, None
        end = time.monotonic() + 40
        while not self.sim.incoming(mark):
            if time.monotonic() > end:
                raise xreal.Failure("the panel never talked to the unit after the cable was plugged in again")
            self.answer_messages()
            time.sleep(0.1)
        self.note("plugged in again")
        for _ in range(2):
            self.sim.wait_quiet(1.0, timeout=60)
            self.answer_messages()
            time.sleep(0.3)
        self.s.gone(panel.EDITOR_TITLE)
        self.click_row(self.rng.randrange(17))
        self.checkpoint()

    def drag_module(self, a, b):
        src = self.p.r("Device%d" % a)
        dst = self.p.r("Device%d" % b)
        x, y = src[0] + 25, src[1] + 10  # above the edit and on/off areas
        self.s.press(self.p.wid, x, y)
        for step in range(1, 6):
            self.s.move(self.p.wid, x + (dst[0] - src[0]) * step // 5, y + 2)
            time.sleep(0.03)
        self.s.release()

    def editor_action(self):
        ed, slot = self.editor
        pots = ed.pots()
        r = self.rng.random()
        if r < 0.3 and pots:
            n = self.rng.choice(pots)
            dx = self.rng.randrange(-40, 41)
            self.note("drag knob %d by %d" % (n, dx))
            ed.press_pot(n)
            ed.drag_to(n, dx)
            self.s.release()
        elif r < 0.4 and pots:
            n = self.rng.choice(pots)
            up = self.rng.random() < 0.5
            count = self.rng.randrange(1, 4)
            self.note("wheel knob %d %s x%d" % (n, "up" if up else "down", count))
            self.s.move(ed.wid, *ed.pot(n))
            self.s.xdo("click", "--repeat", count, "--delay", 30, 4 if up else 5)
        elif r < 0.6:
            if pots and self.rng.random() < 0.5:
                n = self.rng.choice(pots)
                self.note("touch knob %d" % n)
                ed.touch_pot(n)
            key = self.rng.choice(("Up", "Down", "Left", "Right", "Prior", "Next", "space", "Return"))
            self.note("key %s" % key)
            self.s.key(key)
        elif r < 0.7 and "onoff_position" in ed.sec:
            self.note("editor switch")
            ed.switch()
        elif r < 0.85:
            key = self.rng.choice(("ctrl+z", "ctrl+z", "ctrl+shift+z", "ctrl+y"))
            self.note("editor key %s" % key)
            self.s.key(key)
        else:
            self.note("close editor")
            ed.close()
            self.editor = None

    # -- checkpoint

    def checkpoint(self):
        self.answer_messages()
        self.sim.wait_quiet(1.2, timeout=60)
        self.answer_messages()
        lit = [r for r in self.p.lit_rows() if r < 17]
        if lit != [self.current - 1] or self.lost:
            raise xreal.Failure("row %d clicked last, the panel shows %s selected; clicks without an "
                                "activation: %s" % (self.current - 1, lit, ", ".join(self.lost) or "none"))
        index = xreal.record_of_preset(self.current)
        if self.rng.random() < 0.4 and not self.editor:
            # B more often at a checkpoint than the random F2 presses leave it (F2
            # plays B only for a preset changed since the last save).
            self.note("F2 in the main window (checkpoint)")
            self.s.xdo("windowfocus", self.p.wid)
            self.s.key("F2")
            self.f2 += 1
            self.sim.wait_quiet(1.2, timeout=60)
            self.answer_messages()
        if self.plays_stored():
            self.note("checkpoint: B plays")
            self.compare(self.stored[index], "B, as saved last")
            self.b_checks += 1
        path = self.s.path("check.qor")
        records = self.p.save_file(path)
        # Saved, the preset counts as stored as it is: the edited preset plays again.
        self.sim.wait_quiet(1.2, timeout=60)
        self.stored = records
        self.record = records[index]
        self.compare(self.record, "A, as saved now")
        self.checks += 1
        self.note("checkpoint: preset %d agrees" % self.current)

    def plays_stored(self):
        """Whether the panel plays B, as an editor tells it: the one open, else the
        input's, opened for this; the editor is closed afterwards."""
        if self.editor:
            ed = self.editor[0]
            self.editor = None
        else:
            chain = self.stored[xreal.record_of_preset(self.current)]["chain"] if self.stored else []
            if INPUT not in chain:
                return False
            ed = self.p.editor(self.p.open_editor(chain.index(INPUT)), panel.EDITOR_SECTION[INPUT])
        time.sleep(0.1)  # the program maps a shown or hidden mark within 30 ms
        b = any(c["class"] == "QLabel" and c["text"] == B_MARK for c in self.s.controls(ed.wid))
        self.note("close editor (checkpoint)")
        ed.close()
        return b

    def compare(self, record, side):
        """The unit's module words and the module row as drawn against the record."""
        want = xreal.expected_words(record)
        live = self.sim.live_words()
        wrong = ["block %d slot %d: panel 0x%08X, unit %s" % (b, sl, w, "0x%08X" % live[(b, sl)]
                                                              if (b, sl) in live else "nothing")
                 for (b, sl), w in sorted(want.items()) if live.get((b, sl)) != w]
        # The module row as drawn: lit exactly when the unit plays the module on.
        drawn = []
        for slot, kind in enumerate(record["chain"]):
            key = next(((b, sl) for (b, sl) in want if self.place(kind, slot) == (b, sl)), None)
            if kind in SWITCHABLE and key in live:
                lit = self.p.module_shown_on(slot, kind)
                if lit != bool(live[key] & ON_BIT):
                    drawn.append("slot %d drawn %s, unit plays it %s"
                                 % (slot, "on" if lit else "off", "on" if live[key] & ON_BIT else "off"))
        if wrong or drawn:
            raise xreal.Failure("preset %d (%s) after %d actions (seed %d, replay with QOR_SOAK_SEED=%d):\n  %s\n"
                                "last actions:\n  %s"
                                % (self.current, side, len(self.log), self.seed, self.seed,
                                   "\n  ".join(wrong + drawn), "\n  ".join(self.log[-25:])))

    @staticmethod
    def place(kind, slot):
        if kind in xreal.KIND_WORD:
            return xreal.KIND_WORD[kind][1], slot
        if kind in xreal.FIXED_WORD:
            return xreal.FIXED_WORD[kind][1], xreal.FIXED_WORD[kind][2]
        return None


def soak():
    seed = int(os.environ.get("QOR_SOAK_SEED") or random.SystemRandom().randrange(1, 1 << 31))
    seconds = float(os.environ.get("QOR_SOAK_SECONDS") or 120)
    every = int(os.environ.get("QOR_SOAK_CHECK_EVERY") or 25)
    print("seed %d, %g s, a checkpoint every %d actions" % (seed, seconds, every))
    sys.stdout.flush()
    Soak(seed, seconds, every).run()


if __name__ == "__main__":
    sys.exit(xreal.run({"soak": soak}, [sys.argv[0], "soak"]))
