"""The built programs and a real browser for the page's tests: qorsim on pseudo-terminals
(and behind its TCP bridge for tcp:// units), `qorctl serve --http` over them, and
Chromium headless driven by Selenium, all on 127.0.0.1 in a folder of the test's own.

Everything waits by polling under a deadline; nothing is timed but the page's promises
(a recall seen by another browser within 1 s, a pulled cable shown within 2 s).
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

BIN = os.environ.get("QOR_BIN_DIR", "")
POLL = 0.02


class Skip(unittest.SkipTest):
    """The machine or the build lacks what the tests need."""


def wait_for(what, timeout, text="timed out"):
    """Polls what() until it returns something true; returns it, or fails."""
    end = time.monotonic() + timeout
    while True:
        v = what()
        if v:
            return v
        if time.monotonic() >= end:
            raise AssertionError(text() if callable(text) else text)
        time.sleep(POLL)


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def program(name):
    path = os.path.join(BIN, name)
    if not BIN or not os.access(path, os.X_OK):
        raise Skip("%s not built (QOR_BIN_DIR=%r)" % (name, BIN))
    return path


def serve_has_http():
    out = subprocess.run([program("qorctl"), "serve", "--help"], capture_output=True, text=True, timeout=30)
    return "--http" in out.stdout + out.stderr


# ---------------------------------------------------------------- transcript

LINE = re.compile(r"^\s*(\d+) (in|out)\s+(.*?) \| ([0-9A-F ]*)$")
# The line's own traffic, sent whenever its timers say: not part of any request.
POLLS = ("KeepAlive", "GetVersion", "Identify", "GetActivePreset", "CardPresent")


class Transcript:
    """qorsim's --transcript file: frames the unit received, from a mark on."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        return read_text(self.path).splitlines()

    def mark(self):
        return len(self.lines())

    def received(self, since=0):
        """(text, raw) of the frames in since mark `since`, the line's polls left out."""
        out = []
        for line in self.lines()[since:]:
            m = LINE.match(line)
            if m and m.group(2) == "in" and not m.group(3).startswith(POLLS):
                out.append((m.group(3), m.group(4)))
        return out

    def sent(self, since):
        """The frames in since mark `since` that a request would have caused: the line's
        polls and the presets a service reads in the background (internal and card) left out."""
        return [f for f in self.received(since) if not f[0].startswith(("MemRead", "SmartCardRead"))]

    def activation(self, since):
        """The frames that play the next preset from mark since, up to its ActivationEnd.
        Reads are left out: a service reads the unit's presets in the background, between
        and before the frames of a recall."""
        def ended():
            got = self.sent(since)
            return any(t.startswith("ActivationEnd") for t, _ in got) and got
        got = wait_for(ended, 20, lambda: "no activation in %r" % self.sent(since))
        end = next(i for i, (t, _) in enumerate(got) if t.startswith("ActivationEnd"))
        return got[:end + 1]


# ---------------------------------------------------------------- programs

class Programs:
    """qorsim units and one `qorctl serve` in a temporary folder; ended in reverse order."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qor-page-")
        self.ports = os.path.join(self.dir, "ports")
        os.makedirs(self.ports)
        self.procs = []
        self.serve = None
        self.serve_log = os.path.join(self.dir, "serve.log")
        self.env = dict(os.environ)
        self.env.update({"QOR_PORT_DIR": self.ports, "QOR_TOKEN_RULE": "abort",
                         "XDG_STATE_HOME": os.path.join(self.dir, "state"),
                         "XDG_RUNTIME_DIR": self.private("runtime"), "QT_QPA_PLATFORM": "offscreen"})

    def private(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def start(self, args, log):
        with open(os.path.join(self.dir, log), "w") as out:
            p = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(p)
        return p

    def sim(self, com, tcp=False, extra=()):
        """qorsim as unit COM<com>; with tcp, behind its bridge too. (process, transcript, device)"""
        transcript = os.path.join(self.dir, "transcript-%d.txt" % com)
        args = [program("qorsim"), "--port", str(com), "--transcript", transcript] + list(extra)
        device = "COM%d" % com
        bridge = None
        if tcp:
            bridge = free_port()
            args += ["--listen", "127.0.0.1:%d" % bridge]
            device = "tcp://127.0.0.1:%d" % bridge
        p = self.start(args, "qorsim-%d.log" % com)
        wait_for(lambda: os.path.exists(os.path.join(self.ports, "COM%d" % com)), 10, "qorsim COM%d did not start" % com)
        if tcp:
            log = os.path.join(self.dir, "qorsim-%d.log" % com)
            wait_for(lambda: "tcp://" in read_text(log), 10, "qorsim's bridge did not start")
        return p, Transcript(transcript), device

    def panel(self, com):
        """Qorremote on unit COM<com>, on Qt's VNC platform, its first screen painted; its keys."""
        import vnc
        skin_source = os.environ.get("QOR_SKIN_DIR", "")
        if not os.path.exists(os.path.join(skin_source, "qor.ini")):
            raise Skip("no skin in %r" % skin_source)
        skin = os.path.join(self.dir, "skin")
        shutil.copytree(skin_source, skin)
        port = free_port()
        env = dict(self.env, QT_QPA_PLATFORM="vnc:size=1024x768:port=%d" % port)
        with open(os.path.join(self.dir, "panel.log"), "w") as out:
            p = subprocess.Popen([program("Qorremote"), "-com", str(com)], cwd=skin, env=env, stdout=out,
                                 stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(p)
        keys = vnc.Vnc(port, lambda: p.poll() is None)
        keys.wait_for_paint()
        return p, keys

    def qorctl(self, *args, timeout=120):
        return subprocess.run([program("qorctl")] + list(args), env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start_serve(self, units, token_file=None):
        """qorctl serve --unit NAME=DEVICE ... --http 127.0.0.1:PORT; its base URL once it answers."""
        port = free_port()
        args = [program("qorctl"), "serve"]
        for name, device in units:
            args += ["--unit", "%s=%s" % (name, device)]
        args += ["--http", "127.0.0.1:%d" % port]
        if token_file:
            args += ["--token-file", token_file]
        self.serve = self.start(args, "serve.log")
        base = "http://127.0.0.1:%d" % port

        def answers():
            if self.serve.poll() is not None:
                raise AssertionError("qorctl serve ended: " + self.log())
            try:
                urllib.request.urlopen(base + "/", timeout=2).read()
                return True
            except (urllib.error.URLError, ConnectionError, OSError):
                return False
        wait_for(answers, 20, lambda: "qorctl serve does not answer: " + self.log())
        return base

    def log(self):
        return read_text(self.serve_log)

    def token_file(self, entries):
        """A token file of (name, role, token) only this user may read."""
        path = os.path.join(self.private("tokens"), "web.tokens")
        with open(path, "w") as f:
            for e in entries:
                f.write("%s %s %s\n" % e)
        os.chmod(path, 0o600)
        return path

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        if os.environ.get("QOR_KEEP_TMP"):
            print("kept", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


# ---------------------------------------------------------------- another site

class OtherSite:
    """A web site of someone else on 127.0.0.1, open in the same browser: its files from memory."""

    def __init__(self, files):
        import http.server
        import threading

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body, kind = files.get(self.path.split("?")[0], (None, None))
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# ---------------------------------------------------------------- browser

WIDTH, HEIGHT = 1280, 1000


def chromium(download_dir=None, resolve=()):
    """Chromium headless through Debian's chromedriver, at a fixed window size; the host
    names in `resolve` lead to 127.0.0.1."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise Skip("python3-selenium is missing: %s" % e)
    for path in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.access(path, os.X_OK):
            raise Skip("%s is missing (Debian chromium, chromium-driver)" % path)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--window-size=%d,%d" % (WIDTH, HEIGHT), "--disable-gpu",
              "--no-first-run", "--disable-extensions", "--disable-dev-shm-usage"):
        options.add_argument(a)
    if resolve:
        options.add_argument("--host-resolver-rules=" + ",".join("MAP %s 127.0.0.1" % n for n in resolve))
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if download_dir:
        options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                                  "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if download_dir:
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    return driver


class Page:
    """One browser on the page, read as a user reads it: by the texts and names shown."""

    def __init__(self, driver, base):
        self.d, self.base = driver, base

    def open(self):
        self.d.get(self.base + "/")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def field(self, unit, key):
        """A fact of a unit's card: connection, identity, firmware, preset, card, age, busy."""
        return self.js("const e = document.getElementById(arguments[0]); return e ? e.textContent : null;",
                       "unit-%s-%s" % (unit, key))

    def outcome(self):
        return self.js("return document.getElementById('outcome').textContent;")

    def buttons(self, unit=None):
        """The accessible names of the recall buttons (of one unit's card)."""
        scope = "#unit-%s " % unit if unit else ""
        return self.js("return [...document.querySelectorAll(arguments[0])].map(b => b.getAttribute('aria-label'));",
                       scope + "button.recall")

    def button(self, label):
        from selenium.webdriver.common.by import By
        found = self.d.find_elements(By.CSS_SELECTOR, 'button[aria-label="%s"]' % label)
        return found[0] if found else None

    def wait_button(self, label, timeout=10):
        return wait_for(lambda: self.button(label), timeout, lambda: "no button %r in %r" % (label, self.buttons()))

    def post(self, path, body):
        """A POST from the page's own script, with its session and CSRF token: (status, body)."""
        return self.d.execute_async_script("""
            const [path, body, done] = arguments;
            fetch('/api/session', {credentials: 'same-origin'}).then(r => r.json()).then(s =>
              fetch(path, {method: 'POST', credentials: 'same-origin',
                           headers: {'Content-Type': 'application/json', 'X-CSRF-Token': s.csrf},
                           body: JSON.stringify(body)}))
              .then(async r => done([r.status, await r.text()]))
              .catch(e => done([0, String(e)]));""", path, body)

    def console_errors(self):
        return [e["message"] for e in self.d.get_log("browser") if e.get("level") == "SEVERE"]


# ---------------------------------------------------------------- running

def main():
    """unittest's main; exit status 77 (CTest's skip) when every case was skipped."""
    import sys
    prog = unittest.main(module="__main__", exit=False, verbosity=2)
    r = prog.result
    if r.skipped and len(r.skipped) >= r.testsRun and r.wasSuccessful():
        sys.exit(77)
    sys.exit(0 if r.wasSuccessful() else 1)
