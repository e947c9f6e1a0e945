"""The remote panel's windows, addressed by the rectangles of the skin file; its message
boxes (Qt's, laid out by the fonts) through the program's widget map."""

import os
import struct
import time

import xreal
from xreal import check, wait_for

MAIN_TITLE = "^QOR digital$"
EDITOR_TITLE = "^Qorremote$"   # the skinned editors carry no title of their own
MESSAGE_TITLE = "^QOR$"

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


class Panel:
    def __init__(self, session, skin_dir=None):
        self.s = session
        self.skin_dir = skin_dir or session.skin
        self.skin = xreal.read_skin(os.path.join(self.skin_dir, "qor.ini"))
        self.pot_file = os.path.join(self.skin_dir, self.skin["TLQForm"].get("pot_bmp", "pot.bmp"))
        self.pot_side = bmp_size(self.pot_file)[1]
        self._strip = None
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

    def message_labels(self, wid, timeout=5):
        """The push buttons of a message box, left to right, as (label, centre): as
        the program maps them, so whatever the fonts. A box just mapped may not be in
        the map yet: it is looked at again until it shows buttons or the time is up."""
        def buttons():
            return sorted((c for c in self.s.controls(wid) if c["class"] == "QPushButton"), key=lambda c: c["wx"])
        found = wait_for(buttons, timeout, "no buttons in the message box %s" % wid)
        return [(c["text"], (c["wx"] + c["w"] // 2, c["wy"] + c["h"] // 2)) for c in found]

    def message_says(self, wid, text, timeout=5):
        """True when a message box shows text as a label of its own (its message)."""
        try:
            wait_for(lambda: any(c["class"] == "QLabel" and c["text"].strip() == text for c in self.s.controls(wid)),
                     timeout)
            return True
        except xreal.Failure:
            return False

    def exit_question(self, timeout=10):
        """Presses EXIT, waits for the question; returns it and its buttons (label, centre)."""
        self.button("ExitButton")
        w = self.s.window(MESSAGE_TITLE, timeout)
        return w, self.message_labels(w)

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
