"""Runs the built programs on their own Xvfb display and drives them with real X
input (XTest through xdotool), against qorsim on pseudo-terminals.

Controls are found through the program: started with QOR_WIDGET_MAP, it keeps a file
with the geometry of its visible windows and widgets (support/WidgetMap.h), so a click
lands on a control by its name or text wherever the machine's fonts have laid it out.

Everything waits by polling files and windows with short sleeps under a time-out.
"""

import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

BIN = os.environ.get("QOR_BIN_DIR", "")
XGRAB = os.environ.get("QOR_XGRAB", "")
SKIN = os.environ.get("QOR_SKIN_DIR", "")

POLL = 0.02  # seconds between two looks at a file or a window


class Skip(Exception):
    """The machine lacks what the test needs (no Xvfb, no xdotool)."""


class Failure(AssertionError):
    pass


def check(cond, text):
    if not cond:
        raise Failure(text)


def wait_for(what, timeout, text=None):
    """Polls what() until it returns something true; returns it, or raises Failure."""
    end = time.monotonic() + timeout
    while True:
        v = what()
        if v:
            return v
        if time.monotonic() >= end:
            raise Failure(text or "timed out")
        time.sleep(POLL)


# ---------------------------------------------------------------- skin file

def read_skin(path):
    """Sections of qor.ini as {section: {key: value}} (keys as written)."""
    sections, cur = {}, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                cur = sections.setdefault(line[1:-1], {})
            elif cur is not None and "=" in line:
                k, v = line.split("=", 1)
                cur[k.strip()] = v.strip()
    return sections


def rect(text):
    x1, y1, x2, y2 = (int(v) for v in text.split(","))
    return x1, y1, x2, y2


def centre(r):
    return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2


# ---------------------------------------------------------------- transcript

LINE = re.compile(r"^\s*(\d+) (in|out)\s+(.*?) \| ([0-9A-F ]*)$")


class Line:
    def __init__(self, index, msec, direction, text):
        self.index, self.msec, self.direction, self.text = index, msec, direction, text

    @property
    def incoming(self):
        return self.direction == "in"

    def __repr__(self):
        return "%d %s %s" % (self.msec, self.direction, self.text)


PARAM = re.compile(r"^ModuleParam block=(\d+) slot=(\d+) word=0x([0-9A-F]{8})")


def module_param(text):
    """(block, slot, word) of a ModuleParam line, else None."""
    m = PARAM.match(text)
    return (int(m.group(1)), int(m.group(2)), int(m.group(3), 16)) if m else None


# ---------------------------------------------------------------- pixels

class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def distance(self, x, y, other, ox, oy, w, h, step=2):
        """Summed colour difference of the w x h area at x,y and other's at ox,oy."""
        d = 0
        for j in range(0, h, step):
            a = 3 * ((y + j) * self.width + x)
            b = 3 * ((oy + j) * other.width + ox)
            for i in range(0, 3 * w, 3 * step):
                d += abs(self.rgb[a + i] - other.rgb[b + i]) + abs(self.rgb[a + i + 1] - other.rgb[b + i + 1]) \
                    + abs(self.rgb[a + i + 2] - other.rgb[b + i + 2])
        return d


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    check(fields[0] == b"P6", "%s: not a binary PPM" % path)
    w, h = int(fields[1]), int(fields[2])
    return Image(w, h, data[pos + 1:pos + 1 + 3 * w * h])


def image_file(path, work_dir):
    """Any image file Qt reads (the skin's BMPs), as an Image."""
    out = os.path.join(work_dir, os.path.basename(path) + ".ppm")
    if not os.path.exists(out):
        subprocess.run([XGRAB, "--image", path, out], check=True, timeout=30, capture_output=True)
    return read_ppm(out)


# ---------------------------------------------------------------- preset file

PRESET_FILE_SIZE = 16 + 100 * 128


def read_presets(path):
    """Records of a .qor file: a list of 100 dicts in file order."""
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) == PRESET_FILE_SIZE, "%s: %d bytes, not %d" % (path, len(data), PRESET_FILE_SIZE))
    out = []
    for i in range(100):
        r = data[16 + 128 * i: 16 + 128 * (i + 1)]
        words = struct.unpack("<21I", r[0x28:0x28 + 84])
        out.append({
            "name": r[1:20].split(b"\0")[0].decode("latin-1"),
            "chain": list(r[0x14:0x22]),
            "input": words[0],
            "words": list(words[1:]),
        })
    return out


def record_of_preset(n):
    """Record index of internal preset n (1..100)."""
    return 2 * (n - 1) if n <= 50 else 2 * (n - 1) - 99


# Chain kind -> (moduleWord index, block, slot offset or fixed slot), as the activation sends it.
KIND_WORD = {2: (6, 26), 3: (7, 26), 4: (0, 31), 5: (9, 30), 6: (5, 28), 7: (8, 27),
             11: (1, 25), 12: (2, 25), 13: (3, 25), 14: (4, 25)}
FIXED_WORD = {8: (10, 32, 14), 9: (11, 29, 15), 15: (19, 20, 16)}


def expected_words(record):
    """{(block, slot): word} the unit plays for this record after an activation."""
    out = {}
    for j, kind in enumerate(record["chain"]):
        if kind in KIND_WORD:
            k, block = KIND_WORD[kind]
            out[(block, j)] = record["words"][k]
        elif kind in FIXED_WORD:
            k, block, slot = FIXED_WORD[kind]
            out[(block, slot)] = record["words"][k]
    return out


# ---------------------------------------------------------------- processes

def need_tools():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            raise Skip("%s is not installed" % tool)
    # The programs themselves are checked as they are started: a case needs only its own.
    for path in (os.path.join(BIN, "qorsim"), XGRAB):
        if not os.access(path, os.X_OK):
            raise Skip("%s is not built" % path)
    if not os.path.exists(os.path.join(SKIN, "qor.ini")):
        raise Skip("no skin in %r" % SKIN)


class Session:
    """One Xvfb display, its simulators and one program; all ended on close()."""

    def __init__(self, name):
        need_tools()
        self.dir = tempfile.mkdtemp(prefix="xreal-%s-" % name)
        self.ports = os.path.join(self.dir, "ports")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.ports)
        os.makedirs(os.path.join(self.home, ".config"))
        self.skin = self._copy_skin()
        self.procs = []
        self.sims = {}
        self.app = None
        self.display = self._start_xvfb()
        self.map_file = self.path("widgets.json")
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "QOR_WIDGET_MAP": self.map_file,
            "QOR_PORT_DIR": self.ports,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": self.dir,
        })
        for k in ("XAUTHORITY", "WAYLAND_DISPLAY"):
            self.env.pop(k, None)
        # Built with the sanitizers: libxkbcommon hands strndup() a keymap name that is
        # not NUL-terminated, which is allowed, but strict string checks report it as an
        # overflow in Qt's X11 start-up, before any code of ours runs.
        if self.env.get("ASAN_OPTIONS"):
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"

    def _copy_skin(self):
        """The programs write the skin file's Warnings section: each session works on
        a copy, with the warning windows switched off."""
        skin = os.path.join(self.dir, "skin")
        shutil.copytree(SKIN, skin)
        ini = os.path.join(skin, "qor.ini")
        with open(ini, encoding="latin-1") as f:
            lines = f.read().split("\n")
        out, section = [], None
        for line in lines:
            t = line.strip()
            if t.startswith("["):
                section = t
            if section == "[Warnings]" and "=" in t:
                line = t.split("=", 1)[0] + "=0"
            out.append(line)
        with open(ini, "w", encoding="latin-1") as f:
            f.write("\n".join(out))
        return skin

    def path(self, name):
        return os.path.join(self.dir, name)

    def _start_xvfb(self):
        r, w = os.pipe()
        p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                              "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(p)
        number = b""
        end = time.monotonic() + 20
        os.set_blocking(r, False)
        while not number.endswith(b"\n"):
            try:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                if time.monotonic() > end or p.poll() is not None:
                    break
                time.sleep(POLL)
        os.close(r)
        if not number.strip():
            raise Skip("Xvfb did not start")
        return ":" + number.strip().decode()

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        if os.environ.get("QOR_XREAL_KEEP"):
            print("kept", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    # -- simulator

    def start_sim(self, port=1, args=()):
        transcript = self.path("transcript-%d.txt" % port)
        out = open(self.path("sim-%d.out" % port), "w")
        p = subprocess.Popen([os.path.join(BIN, "qorsim"), "--port", str(port), "--port-dir", self.ports,
                              "--transcript", transcript] + list(args), stdout=out, stderr=subprocess.STDOUT,
                             env=self.env)
        self.procs.append(p)
        sim = Sim(p, transcript, self.path("sim-%d.out" % port))
        wait_for(lambda: "->" in sim.output() or p.poll() is not None, 10, "qorsim did not start")
        check(p.poll() is None, "qorsim ended: " + sim.output())
        self.sims[port] = sim
        return sim

    # -- programs

    def start(self, program, args=(), cwd=None):
        if not os.access(os.path.join(BIN, program), os.X_OK):
            raise Skip("%s is not built" % os.path.join(BIN, program))
        log = open(self.path(program + ".log"), "w")
        self.app = subprocess.Popen([os.path.join(BIN, program)] + list(args), cwd=cwd or self.skin, env=self.env,
                                    stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        return self.app

    def app_log(self):
        for name in ("Qorremote.log", "Tlq.log"):
            if os.path.exists(self.path(name)):
                with open(self.path(name), errors="replace") as f:
                    return f.read()
        return ""

    # -- X

    def xdo(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True,
                           timeout=20)
        return r.stdout

    def windows(self, name):
        """Visible windows whose title matches the regular expression name. The
        titles are compared here: xdotool's own name search misses windows whose
        title Qt set only as _NET_WM_NAME."""
        rx = re.compile(name)
        out = []
        for w in self.xdo("search", "--onlyvisible", "--name", "").split():
            if rx.search(self.xdo("getwindowname", w).rstrip("\n")):
                out.append(int(w))
        return out

    def window(self, name, timeout=15):
        def found():
            check(self.app is None or self.app.poll() is None, "the program ended:\n" + self.app_log())
            ws = self.windows(name)
            return ws[-1] if ws else None
        try:
            return wait_for(found, timeout)
        except Failure:
            self.screenshot("no-window.ppm")
            raise Failure("no window %r; shown: %s; program output:\n%s"
                          % (name, self.shown(), self.app_log())) from None

    def screenshot(self, name):
        """The whole screen into the session's folder (kept with QOR_XREAL_KEEP=1)."""
        subprocess.run([XGRAB, "0", self.path(name)], env=self.env, capture_output=True, timeout=30)

    def shown(self):
        """Titles and geometry of the visible windows, for failure reports."""
        out = []
        for w in self.xdo("search", "--onlyvisible", "--name", "").split():
            out.append("%r %s" % (self.xdo("getwindowname", w).rstrip("\n"), self.geometry(w)))
        return ", ".join(out)

    def gone(self, name, timeout=10):
        wait_for(lambda: not self.windows(name), timeout, "window %r still shown" % name)

    def grab(self, wid):
        """What the window shows now."""
        out = self.path("grab.ppm")
        r = subprocess.run([XGRAB, str(wid), out], env=self.env, capture_output=True, text=True, timeout=30)
        check(r.returncode == 0, "xgrab: " + r.stderr)
        return read_ppm(out)

    def geometry(self, wid):
        out = self.xdo("getwindowgeometry", "--shell", wid)
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def move(self, wid, x, y):
        gx, gy, _, _ = self.geometry(wid)
        self.xdo("mousemove", gx + x, gy + y)

    def click(self, wid, x, y, button=1):
        self.move(wid, x, y)
        self.xdo("click", button)

    def press(self, wid, x, y):
        self.move(wid, x, y)
        self.xdo("mousedown", 1)

    def release(self):
        self.xdo("mouseup", 1)

    def key(self, *keys):
        self.xdo("key", *keys)

    # -- controls, as the program reports them

    def widget_map(self):
        """The windows of the program as it last wrote its map: a list of
        {"id", "class", "name", "title", "x", "y", "w", "h", "widgets": [...]}, each
        widget {"path", "name", "class", "text", "x", "y", "w", "h", "wx", "wy"}
        (x, y global; wx, wy inside its window). Empty before the first write."""
        try:
            with open(self.map_file, encoding="utf-8") as f:
                return json.load(f)["windows"]
        except (FileNotFoundError, ValueError, KeyError):
            return []

    def controls(self, wid):
        """The visible widgets of the window wid (an X window id), as mapped now."""
        for w in self.widget_map():
            if int(w["id"]) == int(wid):
                return w["widgets"]
        return []

    def control(self, wid, name=None, item=None, text=None, cls=None, timeout=10):
        """One visible control of the window wid, by object name (item: a radio
        group's button, named "<group>.<item>"), by the text it shows, or both, and by
        class; waits until the program's map holds it. More than one match fails."""
        if item is not None:
            name = "%s.%d" % (name, item)

        def matches(c):
            return ((name is None or c["name"] == name) and (text is None or c["text"].strip() == text)
                    and (cls is None or c["class"] == cls))

        what = " ".join("%s=%r" % kv for kv in (("name", name), ("text", text), ("class", cls)) if kv[1] is not None)
        try:
            hits = wait_for(lambda: [c for c in self.controls(wid) if matches(c)], timeout)
        except Failure:
            shown = [(c["path"], c["text"]) for c in self.controls(wid)]
            raise Failure("no control %s in window %s; the program maps %s"
                          % (what, wid, shown or "nothing there")) from None
        check(len(hits) == 1, "more than one control %s: %s" % (what, [c["path"] for c in hits]))
        return hits[0]

    def control_rect(self, wid, *args, **kwargs):
        """x, y, w, h of a control inside its window (see control())."""
        c = self.control(wid, *args, **kwargs)
        return c["wx"], c["wy"], c["w"], c["h"]

    def click_control(self, wid, *args, **kwargs):
        """Clicks a control (see control()): a radio button or check box on its
        indicator, which lies at its left end whatever the width of the text;
        anything else in its middle."""
        c = self.control(wid, *args, **kwargs)
        if c["class"] in ("QRadioButton", "QCheckBox"):
            x = c["wx"] + min(c["w"], c["h"]) // 2
        else:
            x = c["wx"] + c["w"] // 2
        self.click(wid, x, c["wy"] + c["h"] // 2)
        return c

    def type(self, text):
        self.xdo("type", "--delay", 5, text)


class Sim:
    def __init__(self, proc, transcript, out):
        self.proc, self.transcript, self.out = proc, transcript, out

    def output(self):
        with open(self.out, errors="replace") as f:
            return f.read()

    def lines(self):
        out = []
        try:
            with open(self.transcript, errors="replace") as f:
                for i, raw in enumerate(f):
                    m = LINE.match(raw.rstrip("\n"))
                    if m:
                        out.append(Line(len(out), int(m.group(1)), m.group(2), m.group(3)))
        except FileNotFoundError:
            pass
        return out

    def incoming(self, since=0):
        return [l for l in self.lines()[since:] if l.incoming]

    def count(self):
        return len(self.lines())

    def wait_line(self, pattern, since=0, timeout=10, text=None):
        """First line from index since whose text matches pattern."""
        rx = re.compile(pattern)

        def found():
            for l in self.lines()[since:]:
                if rx.search(l.text):
                    return l
            return None
        return wait_for(found, timeout, text or "no %r in the transcript" % pattern)

    def wait_quiet(self, seconds=1.5, timeout=30, ignore=r"^KeepAlive|^ack$"):
        """Waits until no frame but keep-alives came for the given time."""
        rx = re.compile(ignore)
        end = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            busy = [l.index for l in self.lines() if not rx.search(l.text)]
            mark = busy[-1] if busy else -1
            if mark != last:
                last, since = mark, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
            time.sleep(0.05)
        raise Failure("the line never went quiet")

    def toggle_delays(self):
        self.proc.send_signal(signal.SIGUSR1)

    def pull_cable(self, timeout=10):
        """Pulls the cable now (plugged in again after the simulator's --replug-after);
        returns once the simulator has taken it, with the transcript's length then."""
        before = self.output().count("unplugged")
        self.proc.send_signal(signal.SIGUSR2)
        wait_for(lambda: self.output().count("unplugged") > before, timeout, "qorsim did not pull the cable")
        return self.count()

    def live_words(self, since=0):
        """{(block, slot): word}: the last ModuleParam the unit got for each place."""
        live = {}
        for l in self.incoming(since):
            p = module_param(l.text)
            if p:
                live[(p[0], p[1])] = p[2]
        return live


def run(tests, argv):
    """Runs the named test function of the table; exit 0 passed, 1 failed, 77 skipped."""
    import sys
    import traceback
    if len(argv) < 2 or argv[1] not in tests:
        print("usage: %s {%s}" % (argv[0], "|".join(tests)))
        return 2
    try:
        tests[argv[1]]()
    except Skip as e:
        print("SKIPPED:", e)
        return 77
    except Failure as e:
        print("FAILED:", e)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print("PASSED")
    sys.stdout.flush()
    return 0
