"""The remote panel's windows, addressed by the rectangles of the skin file."""

import os
import struct
import subprocess
import time

import xreal
from xreal import check, wait_for

MAIN_TITLE = "^QOR digital$"
EDITOR_TITLE = "^Qorremote$"   # the skinned editors carry no title of their own
MESSAGE_TITLE = "^QOR$"
# The choices of the question before the program ends with changed presets.
EXIT_CHOICES = ("Save to Unit", "Save to Card", "Save to File", "Exit without saving", "Cancel")

# Chain kind -> editor skin section.
EDITOR_SECTION = {2: "ExpanderForm", 3: "CompForm", 4: "SubForm", 6: "AGCForm", 7: "DeesForm", 8: "DelayForm",
                  9: "ReverbForm", 10: "InputForm", 11: "EQForm", 12: "EQForm", 13: "EQForm", 14: "EQForm",
                  15: "LimForm"}


# Chain kind -> the main window's home image, whose rectangle in the skin bitmaps holds
# the module's picture.
HOME_IMAGE = {2: 10, 3: 9, 4: 1, 5: 2, 6: 3, 7: 8, 8: 11, 9: 12, 10: 0, 11: 4, 12: 5, 13: 6, 14: 7, 15: 13}


def bmp_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    w, h = struct.unpack("<ii", head[18:26])
    return w, abs(h)


# Mean ink difference (0..255) above which a label on a button's shaded face is none of
# the ones drawn; a text on a plain background must come closer: one changed letter
# (a capital) lies about 30 away.
LABEL_FAR = 60
TEXT_NEAR = 15


def button_rects(shot):
    """Push buttons of a dialog's bottom row, left to right, as x1, y1, x2, y2: their
    outlines are the lowest long dark lines on the dialog's plain background."""
    bg = shot.pixel(1, shot.height - 2)

    def dark_runs(y):
        runs, start = [], None
        for x in range(shot.width + 1):
            dark = x < shot.width and sum(abs(a - b) for a, b in zip(shot.pixel(x, y), bg)) > 120
            if dark and start is None:
                start = x
            elif not dark and start is not None:
                if x - start > 20:
                    runs.append((start, x - 1))
                start = None
        return runs

    bottom = next((y for y in range(shot.height - 1, -1, -1) if dark_runs(y)), None)
    if bottom is None:
        return []
    runs = dark_runs(bottom)
    top = next((y for y in range(bottom - 4, -1, -1) if dark_runs(y) == runs), None)
    if top is None:
        return []
    return [(x1, top, x2, bottom) for x1, x2 in runs]


def button_ink(shot, r):
    """How much darker than the button's face each pixel inside its outline is, 0..255
    (255: black), as xgrab's drawing on white counts it."""
    rows = []
    for y in range(r[1] + 3, r[3] - 2):
        line = [sum(shot.pixel(x, y)) // 3 for x in range(r[0] + 3, r[2] - 2)]
        face = max(max(line), 1)
        rows.append([max(0, (face - v) * 255 // face) for v in line])
    return rows


def ink_box(rows, least=64):
    """The part of an ink map that holds its marks."""
    ys = [y for y, row in enumerate(rows) if max(row) >= least]
    xs = [x for x in range(len(rows[0]) if rows else 0) if any(row[x] >= least for row in rows)]
    if not ys or not xs:
        return []
    return [row[xs[0]:xs[-1] + 1] for row in rows[ys[0]:ys[-1] + 1]]


def ink_distance(a, b):
    """Mean ink difference of two marks laid over each other by their top-left corners,
    give or take a pixel; marks of other sizes count as far apart."""
    if not a or not b:
        return 1e9
    if abs(len(a) - len(b)) > 2 or abs(len(a[0]) - len(b[0])) > 2:
        return 1e6 + abs(len(a[0]) - len(b[0]))
    h, w = max(len(a), len(b)), max(len(a[0]), len(b[0]))

    def at(m, x, y):
        return m[y][x] if 0 <= y < len(m) and 0 <= x < len(m[0]) else 0
    return min(sum(abs(at(a, x, y) - at(b, x + dx, y)) for y in range(h) for x in range(w))
               for dx in (-1, 0, 1)) / (w * h)


def message_ink(shot, height):
    """The marks of a message box's text: above the given height, right of the icon
    (the coloured part), as ink 0..255 over the box's background."""
    bg = max(sum(shot.pixel(1, shot.height - 2)) // 3, 1)
    coloured = [x for y in range(height) for x in range(shot.width)
                if max(shot.pixel(x, y)) - min(shot.pixel(x, y)) > 60]
    left = max(coloured) + 3 if coloured else 0
    return ink_box([[max(0, (bg - sum(shot.pixel(x, y)) // 3) * 255 // bg) for x in range(left, shot.width)]
                    for y in range(height)])


class Panel:
    def __init__(self, session, skin_dir=None):
        self.s = session
        self.skin_dir = skin_dir or session.skin
        self.skin = xreal.read_skin(os.path.join(self.skin_dir, "qor.ini"))
        self.pot_file = os.path.join(self.skin_dir, self.skin["TLQForm"].get("pot_bmp", "pot.bmp"))
        self.pot_side = bmp_size(self.pot_file)[1]
        self._strip = None
        self._labels = {}
        self.wid = session.window(MAIN_TITLE, 20)

    def r(self, section, key="xy"):
        return xreal.rect(self.skin[section][key])

    def click_rect(self, wid, r, dx=None, dy=None):
        x, y = xreal.centre(r)
        self.s.click(wid, r[0] + dx if dx is not None else x, r[1] + dy if dy is not None else y)

    # -- main window

    def row(self, i):
        """Clicks preset row i (0..16 internal, 17..19 card)."""
        self.click_rect(self.wid, self.r("Preset%d" % i))

    def button(self, section):
        self.click_rect(self.wid, self.r(section))

    def module_point(self, slot, area):
        dev = self.r("Device%d" % slot)
        a = self.r(area)
        return dev[0] + (a[0] + a[2]) // 2, dev[1] + (a[1] + a[3]) // 2

    def lit_rows(self):
        """Preset rows (0..19) drawn with the lit look: the selected preset's row."""
        shot = self.s.grab(self.wid)
        looks = [xreal.image_file(os.path.join(self.skin_dir, self.skin["TLQForm"][k]), self.s.dir)
                 for k in ("bmp_unselect", "bmp_select")]
        out = []
        for i in range(20):
            r = self.r("Preset%d" % i)
            w, h = r[2] - r[0] + 1, r[3] - r[1] + 1
            d = [shot.distance(r[0], r[1], look, r[0], r[1], w, h) for look in looks]
            if d[1] < d[0]:
                out.append(i)
        return out

    def module_shown_on(self, slot, kind):
        """True when the module image of the slot shows the module's lit picture."""
        shot = self.s.grab(self.wid)
        at = self.r("Device%d" % slot)
        home = self.r("Device%d" % HOME_IMAGE[kind])
        w, h = at[2] - at[0] + 1, at[3] - at[1] + 1
        d = [shot.distance(at[0], at[1], xreal.image_file(os.path.join(self.skin_dir, self.skin["TLQForm"][k]),
                                                          self.s.dir), home[0], home[1], w, h)
             for k in ("bmp_unselect", "bmp_select")]
        return d[1] < d[0]

    def shown_kind(self, slot):
        """The module kind whose picture, lit or not, the slot's image shows."""
        shot = self.s.grab(self.wid)
        at = self.r("Device%d" % slot)
        w, h = at[2] - at[0] + 1, at[3] - at[1] + 1
        looks = [xreal.image_file(os.path.join(self.skin_dir, self.skin["TLQForm"][k]), self.s.dir)
                 for k in ("bmp_unselect", "bmp_select")]
        scores = []
        for kind, image in HOME_IMAGE.items():
            home = self.r("Device%d" % image)
            scores += [(shot.distance(at[0], at[1], look, home[0], home[1], w, h, 3), kind) for look in looks]
        return min(scores)[1]

    def drag_module(self, slot, to):
        """Drags the module image of a slot by its picture (above its edit area) onto
        another slot's image, with the pointer moving in steps as a hand would."""
        dev, target, edit = self.r("Device%d" % slot), self.r("Device%d" % to), self.r("EditButton")
        dy = edit[1] // 2
        x, y = xreal.centre(dev)[0], dev[1] + dy
        tx = xreal.centre(target)[0]
        self.s.press(self.wid, x, y)
        step = 4 if tx > x else -4
        gx, gy, _, _ = self.s.geometry(self.wid)
        for px in list(range(x + step, tx, step)) + [tx]:
            self.s.xdo("mousemove", gx + px, gy + y)
            time.sleep(0.01)
        self.s.release()

    def switch_module(self, slot):
        self.s.click(self.wid, *self.module_point(slot, "OnOff"))

    def open_editor(self, slot):
        self.s.click(self.wid, *self.module_point(slot, "EditButton"))
        w = self.s.window(EDITOR_TITLE, 10)
        time.sleep(0.3)  # mapped is not yet shown: let the first paint and focus pass
        return w

    def save_file(self, path):
        """SAVE TO FILE into path (a .qor file); returns its records."""
        if os.path.exists(path):
            os.remove(path)
        self.button("SaveDiskButton")
        self.s.window("^Save As$", 10)
        self.s.type(path)
        self.s.key("Return")
        wait_for(lambda: os.path.exists(path) and os.path.getsize(path) == xreal.PRESET_FILE_SIZE, 10,
                 "the preset file was not written")
        self.s.gone("^Save As$")
        return xreal.read_presets(path)

    def answer_yes(self, timeout=30):
        """Waits for a "QOR" question and presses Yes (Alt+Y; Enter would answer No)."""
        w = self.s.window(MESSAGE_TITLE, timeout)
        self.s.xdo("windowfocus", w)
        self.s.key("alt+y")
        # This box only: what Yes starts may show a message of the same title at once.
        xreal.wait_for(lambda: w not in self.s.windows(MESSAGE_TITLE), 10, "the question is still shown")
        return w

    def message_labels(self, wid, labels, timeout=5):
        """The buttons of a message box, left to right, as (label, centre): each
        button's label is the one of `labels` its pixels show ("?" for none). A box
        just mapped may not be drawn yet: it is looked at again until every button
        shows one of the labels, or the time is up."""
        end = time.monotonic() + timeout
        while True:
            out = [(self.label_in(shot, r, labels), xreal.centre(r))
                   for shot in [self.s.grab(wid)] for r in button_rects(shot)]
            if (out and all(b[0] != "?" for b in out)) or time.monotonic() >= end:
                check(out, "no buttons found in the message box")
                return out
            time.sleep(0.2)

    def label_in(self, shot, r, labels):
        found = ink_box(button_ink(shot, r))
        best = min((ink_distance(found, self.drawn_label(label)), label) for label in labels)
        return best[1] if best[0] < LABEL_FAR else "?"

    def drawn_label(self, label):
        if label not in self._labels:
            path = os.path.join(self.s.dir, "label-%d.ppm" % len(self._labels))
            subprocess.run([xreal.XGRAB, "--text", label, path], env=self.s.env, check=True, timeout=30,
                           capture_output=True)
            img = xreal.read_ppm(path)
            self._labels[label] = ink_box([[255 - sum(img.pixel(x, y)) // 3 for x in range(img.width)]
                                           for y in range(img.height)])
        return self._labels[label]

    def message_says(self, wid, text, timeout=5):
        """True when a message box's one line of text is text: the marks right of its
        icon (the coloured part) and above its buttons are the ones xgrab draws for it.
        A box just mapped may not be drawn yet: it is looked at until the time is up."""
        end = time.monotonic() + timeout
        while True:
            shot = self.s.grab(wid)
            buttons = button_rects(shot)
            if buttons and ink_distance(message_ink(shot, buttons[0][1] - 2), self.drawn_label(text)) < TEXT_NEAR:
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.2)

    def exit_question(self, timeout=10):
        """Presses EXIT, waits for the question; returns it and its buttons (label, centre)."""
        self.button("ExitButton")
        w = self.s.window(MESSAGE_TITLE, timeout)
        return w, self.message_labels(w, EXIT_CHOICES)

    def answer_message(self, timeout=30):
        """Waits for a "QOR" message box and presses its OK button (Return)."""
        w = self.s.window(MESSAGE_TITLE, timeout)
        self.s.xdo("windowfocus", w)
        self.s.key("Return")
        self.s.gone(MESSAGE_TITLE)
        return w

    def strip(self):
        if self._strip is None:
            self._strip = xreal.image_file(self.pot_file, self.s.dir)
        return self._strip

    # -- editor

    def editor(self, wid, section):
        return Editor(self, wid, section)


class Editor:
    def __init__(self, panel, wid, section):
        self.p, self.s, self.wid = panel, panel.s, wid
        self.sec = panel.skin[section]

    def pot(self, n):
        x, y = (int(v) for v in self.sec["pot%d_position" % n].split(","))
        half = self.p.pot_side // 2
        return x + half, y + half

    def shown_positions(self, pots):
        """The knob frame each pot shows now, as a pot position 0..100."""
        shot = self.s.grab(self.wid)
        strip, side = self.p.strip(), self.p.pot_side
        frames = strip.width // side
        out = []
        for n in pots:
            x, y = (int(v) for v in self.sec["pot%d_position" % n].split(","))
            best = min(range(frames), key=lambda f: shot.distance(x, y, strip, f * side, 0, side, side, 3))
            out.append(best * 100 // (frames - 1) if frames > 1 else 0)
        return out

    def pots(self):
        return [n for n in range(1, 6) if "pot%d_position" % n in self.sec]

    def switch_shown_on(self):
        """True when the on/off switch shows its lit look."""
        shot = self.s.grab(self.wid)
        r = xreal.rect(self.sec["onoff_position"])
        w, h = r[2] - r[0] + 1, r[3] - r[1] + 1
        d = [shot.distance(r[0], r[1], xreal.image_file(os.path.join(self.p.skin_dir, self.sec[k]), self.s.dir),
                           r[0], r[1], w, h) for k in ("bmp_unselect", "bmp_select")]
        return d[1] < d[0]

    def press_pot(self, n):
        self.s.press(self.wid, *self.pot(n))

    def drag_to(self, n, dx):
        """Moves the held pointer to dx pixels right of pot n's centre, in steps of
        two pixels as a hand would."""
        x, y = self.pot(n)
        gx, gy, _, _ = self.s.geometry(self.wid)
        here = int(self.s.xdo("getmouselocation", "--shell").split("X=")[1].split()[0]) - gx - x
        step = 2 if dx > here else -2
        for d in list(range(here + step, dx, step)) + [dx]:
            self.s.xdo("mousemove", gx + x + d, gy + y)
            time.sleep(0.01)

    def touch_pot(self, n):
        """Press and release without moving: makes the pot the keys' target."""
        self.press_pot(n)
        self.s.release()

    def switch(self):
        self.p.click_rect(self.wid, xreal.rect(self.sec["onoff_position"]))

    def close(self):
        self.s.xdo("windowfocus", self.wid)
        self.s.key("Escape")
        self.s.gone(EDITOR_TITLE)


def select(panel, sim, row, timeout=20):
    """Clicks a preset row and waits until its activation has reached the unit."""
    n = sim.count()
    panel.row(row)
    sim.wait_line("^ActivationEnd", since=n, timeout=timeout, text="row %d: no activation" % row)


def pause(seconds):
    time.sleep(seconds)
