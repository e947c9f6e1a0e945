"""The engineer's page in Chromium against `qorctl serve --http` over simulated units: one
unit on a pseudo-terminal, one behind a TCP bridge (a tcp:// unit).

Run one class: python3 page_test.py TwoUnits
"""

import os
import signal
import time
import unittest

import rig
from rig import Page, Programs, wait_for

STUDIO1, STUDIO2 = "studio1", "studio2"


def recall_label(number, name, unit):
    return "Recall preset %s %s on %s" % (number, name, unit)


class Rig:
    """Two units, a service over them, and browsers on its page."""

    def __init__(self, token_entries=None, downloads=False):
        self.p = Programs()
        self.browsers = []
        try:
            if not rig.serve_has_http():
                raise rig.Skip("this qorctl serve has no --http yet")
            self.sim1, self.t1, dev1 = self.p.sim(3)
            self.sim2, self.t2, dev2 = self.p.sim(4, tcp=True)
            self.devices = (dev1, dev2)
            self.downloads = self.p.private("downloads") if downloads else None
            self.before_serve()
            tokens = self.p.token_file(token_entries) if token_entries else None
            self.base = self.p.start_serve([(STUDIO1, dev1), (STUDIO2, dev2)], tokens)
        except BaseException:
            self.close()
            raise

    def before_serve(self):
        pass

    def browser(self, resolve=()):
        page = Page(rig.chromium(self.downloads, resolve), self.base)
        self.browsers.append(page)
        return page

    def close(self):
        for b in self.browsers:
            try:
                b.d.quit()
            except Exception:
                pass
        self.p.close()


def connected(page, unit):
    return (page.field(unit, "connection") or "").startswith("connected")


class PageCase(unittest.TestCase):
    """One rig and one browser on its page for all the cases of a class."""
    make_rig = Rig
    resolve = ()  # host names the browser finds on 127.0.0.1

    @classmethod
    def setUpClass(cls):
        cls.rig = cls.make_rig()
        try:
            cls.page = cls.rig.browser(cls.resolve)
            cls.page.open()
        except BaseException:
            cls.rig.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()


class TwoUnits(PageCase):
    """Without a token file: every page is an operator's."""

    def wait_connected(self, page):
        for unit in (STUDIO1, STUDIO2):
            wait_for(lambda: connected(page, unit), 15,
                     lambda: "%s: %r; %s" % (unit, page.field(unit, "connection"), self.rig.p.log()))

    def test_shows_the_status_of_both_units(self):
        page = self.page
        self.wait_connected(page)
        for unit, device in zip((STUDIO1, STUDIO2), self.rig.devices):
            with self.subTest(unit=unit):
                wait_for(lambda: page.field(unit, "firmware") == "2.16", 10, lambda: page.field(unit, "firmware"))
                self.assertIn(device, page.field(unit, "connection"))
                self.assertEqual(page.field(unit, "identity"), "QOR digital")
                self.assertEqual(page.field(unit, "card"), "present")
                wait_for(lambda: page.field(unit, "preset") not in (None, "not known"), 10)
                self.assertRegex(page.field(unit, "age"), r"^\d+ s ago$")
                # 103 rows, each a button named for the preset and the unit.
                wait_for(lambda: len(page.buttons(unit)) == 103, 10, lambda: page.buttons(unit))
                self.assertEqual(page.buttons(unit)[11], recall_label("12", "default", unit))
                self.assertEqual(page.buttons(unit)[100], recall_label("A", "default", unit))
        # The page ran under the service's Content-Security-Policy without a refusal.
        self.assertEqual([e for e in page.console_errors() if "Content Security Policy" in e], [])

    def test_a_recall_click_sends_the_frames_of_a_recall_through_the_service(self):
        page = self.page
        self.wait_connected(page)
        button = page.wait_button(recall_label("12", "default", STUDIO1))
        mark = self.rig.t1.mark()
        button.click()
        by_page = self.rig.t1.activation(mark)
        wait_for(lambda: page.outcome() == "studio1: 12 default", 10, page.outcome)
        wait_for(lambda: page.field(STUDIO1, "preset") == "12 default", 2, lambda: page.field(STUDIO1, "preset"))
        self.assertTrue(by_page[-1][0].startswith("ActivationEnd (plays preset 12)"), by_page[-1])
        # Another preset, then the same one as a script asks the service for it.
        self.assertEqual(self.rig.p.qorctl("-com", "3", "recall", "3").returncode, 0)
        mark = self.rig.t1.mark()
        r = self.rig.p.qorctl("-com", "3", "recall", "12")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.rig.t1.activation(mark), by_page)
        # The unit behind the TCP bridge was left alone.
        self.assertEqual([t for t, _ in self.rig.t2.received(0) if t.startswith("Activation")], [])

    def test_a_second_browser_sees_a_recall_within_a_second(self):
        first, second = self.page, self.rig.browser()
        second.open()
        self.wait_connected(second)
        target = "7 default" if second.field(STUDIO2, "preset") != "7 default" else "8 default"
        number = target.split()[0]
        first.wait_button(recall_label(number, "default", STUDIO2)).click()
        wait_for(lambda: first.outcome() == "studio2: " + target, 20, first.outcome)
        # The answer came once the unit played it: the other page has it within 1 s.
        wait_for(lambda: second.field(STUDIO2, "preset") == target, 1.0, lambda: second.field(STUDIO2, "preset"))

    def test_the_last_answers_age_follows_the_keep_alive(self):
        page = self.page
        self.wait_connected(page)

        def age():
            text = page.field(STUDIO2, "age") or ""
            return int(text.split()[0]) if text.endswith(" s ago") else None
        # The age counts on between two reads, and a read brings it back: the unit answers
        # the keep-alive every second.
        wait_for(lambda: (age() or 0) >= 2, 10, lambda: page.field(STUDIO2, "age"))
        wait_for(lambda: age() is not None and age() <= 1, 10, lambda: page.field(STUDIO2, "age"))

    def test_one_column_at_phone_width(self):
        page = self.rig.browser()
        page.d.set_window_size(360, 800)
        page.open()
        self.wait_connected(page)
        lefts = page.js("return [...document.querySelectorAll('section.unit')].map(s => s.getBoundingClientRect().left);")
        self.assertEqual(len(lefts), 2)
        self.assertEqual(lefts[0], lefts[1])
        # Nothing wider than the screen: no sideways scrolling of the page.
        self.assertLessEqual(page.js("return document.documentElement.scrollWidth;"),
                             page.js("return document.documentElement.clientWidth;"))
        page.d.quit()
        self.rig.browsers.remove(page)

    def test_recall_by_keyboard_alone(self):
        from selenium.webdriver.common.keys import Keys
        page = self.page
        self.wait_connected(page)
        label = recall_label("5", "default", STUDIO1)
        page.wait_button(label)
        page.open()
        self.wait_connected(page)
        page.wait_button(label)
        body = page.d.switch_to.active_element
        focused = None
        for _ in range(300):
            body.send_keys(Keys.TAB)
            body = page.d.switch_to.active_element
            focused = body.get_attribute("aria-label")
            if focused == label:
                break
        self.assertEqual(focused, label)
        # The focus is visible: an outline drawn around the button.
        self.assertNotEqual(page.js("return getComputedStyle(document.activeElement).outlineStyle;"), "none")
        body.send_keys(Keys.ENTER)
        wait_for(lambda: page.outcome() == "studio1: 5 default", 20, page.outcome)
        wait_for(lambda: page.field(STUDIO1, "preset") == "5 default", 2, lambda: page.field(STUDIO1, "preset"))


class PulledCable(PageCase):
    """A unit whose line goes: the page says so, and a recall then sends nothing."""

    def check_pulled(self, unit, pull, transcript, other):
        page = self.page
        wait_for(lambda: connected(page, unit), 15, lambda: page.field(unit, "connection"))
        button = page.wait_button(recall_label("9", "default", unit))
        pull()
        wait_for(lambda: (page.field(unit, "connection") or "").startswith("not connected"), 2,
                 lambda: "%s: %r" % (unit, page.field(unit, "connection")))
        mark = transcript.mark()
        button.click()
        wait_for(lambda: page.outcome().startswith(unit + ": preset 9 not recalled: "), 10, page.outcome)
        self.assertEqual(transcript.sent(mark), [])
        if other:
            # The other unit is not held up: it plays what it is asked for.
            self.assertTrue(connected(page, other), page.field(other, "connection"))
            page.wait_button(recall_label("9", "default", other)).click()
            wait_for(lambda: page.outcome() == other + ": 9 default", 20, page.outcome)

    def test_a_pulled_cable_shows_and_a_recall_then_sends_nothing(self):
        r = self.rig
        # The pty's cable out (not plugged in again), then the TCP bridge gone with its unit.
        for unit, pull, transcript, other in ((STUDIO1, lambda: r.sim1.send_signal(signal.SIGUSR2), r.t1, STUDIO2),
                                              (STUDIO2, r.sim2.terminate, r.t2, None)):
            with self.subTest(unit=unit):
                self.check_pulled(unit, pull, transcript, other)


    def test_the_service_gone_shows_every_unit_not_connected(self):
        # After the cables (unittest runs a class's cases by name): the service ends.
        page = self.page
        self.rig.p.serve.terminate()
        for unit in (STUDIO1, STUDIO2):
            wait_for(lambda: page.field(unit, "connection") == "not connected; the service does not answer", 5,
                     lambda: page.field(unit, "connection"))
        self.assertIn("not connected to the service", page.js("return document.getElementById('stream').textContent"))


class PanelRig(Rig):
    def before_serve(self):
        # A panel holds studio1's port before the service starts: the service reaches that
        # unit through the panel's socket.
        self.panel, self.keys = self.p.panel(3)
        wait_for(lambda: "Answered by: panel" in self.p.qorctl("-com", "3", "status").stdout, 30,
                 lambda: self.p.qorctl("-com", "3", "status").stderr)


class HeldByPanel(PageCase):
    """A unit whose port a running panel holds: the page recalls through the panel, with
    the panel's refusals and the frames of the panel's own recall."""
    make_rig = PanelRig

    def test_recall_through_the_panel_is_the_panels_recall(self):
        import vnc
        page, t1 = self.page, self.rig.t1
        wait_for(lambda: connected(page, STUDIO1) and "through the panel" in page.field(STUDIO1, "connection"), 15,
                 lambda: page.field(STUDIO1, "connection"))
        # Before the panel read the presets its rows are placeholders: shown so, no buttons,
        # and a recall asked for anyway is the panel's refusal with nothing sent.
        rows = "return [...document.querySelectorAll('#unit-studio1 tbody tr')].map(r => r.lastChild.textContent);"
        wait_for(lambda: page.js(rows)[:100] == ["not read from the unit"] * 100, 15, lambda: page.js(rows))
        self.assertEqual(page.buttons(STUDIO1), [])
        self.assertEqual(len(page.buttons(STUDIO2)), 103)
        mark = t1.mark()
        status, body = page.post("/api/units/studio1/recall", {"preset": "12"})
        self.assertEqual(status, 422, body)
        self.assertIn("LOAD FROM UNIT", body)
        time.sleep(0.5)  # a frame the refusal let through would be on the line by now
        self.assertEqual(t1.sent(mark), [])
        # LOAD FROM UNIT by the panel's keys: the page gets the rows with their buttons.
        self.rig.keys.press(vnc.TAB, vnc.RETURN)
        wait_for(lambda: len(page.buttons(STUDIO1)) == 103, 60, lambda: page.js(rows))
        mark = t1.mark()
        page.wait_button(recall_label("12", "default", STUDIO1)).click()
        by_page = t1.activation(mark)
        wait_for(lambda: page.outcome() == "studio1: 12 default", 20, page.outcome)
        # The same preset asked of the panel over its socket, which plays it as a click on
        # its row does (after another one, since the row playing sends nothing).
        self.assertEqual(self.rig.p.qorctl("-com", "3", "recall", "3").returncode, 0)
        mark = t1.mark()
        r = self.rig.p.qorctl("-com", "3", "recall", "12")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(t1.activation(mark), by_page)


# Another site's script: a recall asked for in every way a page of another origin can
# without the service's consent (no CORS preflight); the title says when all were sent.
HOSTILE_JS = b"""
const target = document.body.dataset.target;
const body = JSON.stringify({preset: '12'});
const asks = [
  fetch(target + '/api/units/studio1/recall', {method: 'POST', mode: 'no-cors', credentials: 'include',
        headers: {'Content-Type': 'text/plain'}, body}).catch(() => null),
  fetch(target + '/api/units/studio1/recall', {method: 'POST', mode: 'no-cors', credentials: 'include',
        headers: {'Content-Type': 'application/x-www-form-urlencoded'}, body: 'preset=12'}).catch(() => null),
];
const form = document.createElement('form');
form.method = 'POST';
form.action = target + '/api/units/studio1/recall';
form.enctype = 'text/plain';
form.target = 'sink';
const field = document.createElement('input');
field.name = '{"preset":"12","x":"';
field.value = '"}';
form.append(field);
document.body.append(form);
const sink = document.querySelector('iframe');
asks.push(new Promise(done => { sink.addEventListener('load', done); form.submit(); }));
Promise.all(asks).then(() => { document.title = 'sent'; });
"""


class OtherSites(PageCase):
    """Pages of other origins in the same browser, and the service under a name it does not
    answer to (DNS rebinding): nothing reaches the unit."""
    resolve = ("rebound.test",)
    site = None

    @classmethod
    def tearDownClass(cls):
        if cls.site:
            cls.site.close()
        super().tearDownClass()

    def test_another_sites_page_cannot_recall(self):
        page = self.page
        page.open()
        wait_for(lambda: connected(page, STUDIO1), 15, lambda: page.field(STUDIO1, "connection"))
        html = ('<!doctype html><title>waiting</title><body data-target="%s"><iframe name="sink"></iframe>'
                '<script src="/hostile.js"></script></body>' % self.rig.base).encode()
        OtherSites.site = rig.OtherSite({"/": (html, "text/html"), "/hostile.js": (HOSTILE_JS, "text/javascript")})
        mark = self.rig.t1.mark()
        page.d.get(self.site.base + "/")
        wait_for(lambda: page.d.title == "sent", 20, lambda: page.d.title)
        time.sleep(0.5)  # a frame a request let through would be on the line by now
        self.assertEqual(self.rig.t1.sent(mark), [])

    def test_a_name_the_service_does_not_answer_to_gets_no_page(self):
        page = self.page
        port = self.rig.base.rsplit(":", 1)[1]
        page.d.get("http://rebound.test:%s/" % port)
        # The answer is the refusal, not the page: no script ran, no unit is shown.
        self.assertIsNone(page.js("return document.getElementById('units');"))
        self.assertIn("error", page.js("return document.body ? document.body.innerText : '';"))


TOKENS = [("lobby", "viewer", "v" * 24 + "1234567890ab"),
          ("desk-op", "operator", "o" * 24 + "1234567890ab"),
          ("chief", "engineer", "e" * 24 + "1234567890ab")]


class BackupRig(Rig):
    def before_serve(self):
        # What the engineer's download must equal: qorctl's own backup and export of the unit,
        # read before the service holds its port.
        qor = os.path.join(self.p.dir, "unit.qor")
        self.expected = os.path.join(self.p.dir, "unit.json")
        for args in (("-com", "3", "backup", qor), ("export", qor, self.expected)):
            r = self.p.qorctl(*args)
            if r.returncode != 0:
                raise AssertionError("qorctl %s: %s" % (" ".join(args), r.stderr))


class Roles(PageCase):
    """With a token file: the login form, and what each role sees and may do."""
    make_rig = staticmethod(lambda: BackupRig(TOKENS, downloads=True))

    def login(self, token):
        from selenium.webdriver.common.by import By
        page = self.page
        page.d.delete_all_cookies()
        page.open()
        field = wait_for(lambda: page.d.find_element(By.ID, "token").is_displayed()
                         and page.d.find_element(By.ID, "token"), 10, "no login form")
        field.send_keys(token)
        page.d.find_element(By.CSS_SELECTOR, "#login-form button[type=submit]").click()

    def test_a_wrong_token_is_refused_at_the_form(self):
        self.login("w" * 36)
        wait_for(lambda: self.page.js("return document.getElementById('login-message').textContent")
                 == "That token is not valid.", 20, lambda: self.page.js("return document.body.innerText"))
        self.assertEqual(self.page.buttons(), [])

    def test_a_viewer_sees_the_units_without_recall_and_is_refused_one(self):
        page = self.page
        self.login(TOKENS[0][2])
        wait_for(lambda: connected(page, STUDIO1), 15, lambda: page.field(STUDIO1, "connection"))
        wait_for(lambda: page.js("return document.querySelectorAll('#unit-studio1 tbody tr').length") == 103, 10)
        self.assertEqual(page.buttons(), [])
        self.assertEqual(page.js("return document.querySelectorAll('button.backup').length"), 0)
        mark = self.rig.t1.mark()
        status, _ = page.post("/api/units/studio1/recall", {"preset": "12"})
        self.assertEqual(status, 403)
        time.sleep(0.5)  # a frame the refusal let through would be on the line by now
        self.assertEqual(self.rig.t1.sent(mark), [])

    def test_an_operator_recalls_and_has_no_backup(self):
        page = self.page
        self.login(TOKENS[1][2])
        page.wait_button(recall_label("4", "default", STUDIO1), 15).click()
        wait_for(lambda: page.outcome() == "studio1: 4 default", 20, page.outcome)
        self.assertEqual(page.js("return document.querySelectorAll('button.backup').length"), 0)
        self.assertTrue(page.js("return document.getElementById('audit').hidden"))

    def test_the_chain_of_the_playing_preset_as_qorctl_exports_it(self):
        import json
        page = self.page
        self.login(TOKENS[1][2])
        page.wait_button(recall_label("6", "default", STUDIO1), 15).click()
        wait_for(lambda: page.js("return document.getElementById('unit-studio1-chain-title').textContent")
                 == "Signal chain of 6 default", 20, lambda: page.js("return document.body.innerText"))
        shown = page.js("""return [...document.querySelectorAll('#unit-studio1 .chain > li')].map(li => [
            li.querySelector('.module-name').textContent,
            li.querySelector('.switch') ? li.querySelector('.switch').textContent : null,
            [...li.querySelectorAll('.knobs li')].map(k => [k.querySelector('.knob').textContent,
                                                          k.querySelector('.value').textContent])]);""")
        with open(self.rig.expected, encoding="utf-8") as f:
            preset = next(p for p in json.load(f)["presets"] if str(p["number"]) == "6")

        def text(v):
            if isinstance(v, bool):
                return "on" if v else "off"
            return str(v["text"]) if isinstance(v, dict) else str(v)
        want = []
        for key in preset["chain"] + [k for k in preset["modules"] if k not in preset["chain"]]:
            m = preset["modules"].get(key, {}) if isinstance(key, str) else {}
            want.append([key if isinstance(key, str) else "slot %d" % key,
                         ("on" if m["on"] else "off") if "on" in m else None,
                         sorted([k, text(v)] for k, v in m.items() if k != "on")])
        # Modules in the order of the chain; a module's knobs in any order (JSON objects
        # keep none).
        self.assertEqual([[name, on, sorted(knobs)] for name, on, knobs in shown], want)

    def test_an_engineers_backup_download_is_qorctls_export(self):
        from selenium.webdriver.common.by import By
        page = self.page
        self.login(TOKENS[2][2])
        wait_for(lambda: connected(page, STUDIO1), 15, lambda: page.field(STUDIO1, "connection"))
        page.d.find_element(By.CSS_SELECTOR, 'button[aria-label="Back up the presets of studio1"]').click()
        link = wait_for(lambda: [a for a in page.d.find_elements(By.CSS_SELECTOR, "#unit-studio1 a.download")
                                 if a.is_displayed()], 120, page.outcome)[0]
        # The progress bar, named for screen readers.
        self.assertEqual(page.js("return document.querySelector('#unit-studio1 progress').max"), 100)
        self.assertEqual(page.js("return [...document.querySelector('#unit-studio1 progress').labels]"
                                 ".map(l => l.textContent);"), ["Backup of studio1"])
        link.click()
        folder = self.rig.downloads

        def downloaded():
            files = [f for f in os.listdir(folder) if not f.endswith(".crdownload")]
            return files if files and not any(f.endswith(".crdownload") for f in os.listdir(folder)) else None
        files = wait_for(downloaded, 30, lambda: os.listdir(folder))
        self.assertEqual(len(files), 1, files)
        self.assertRegex(files[0], r"^studio1-\d{4}-\d\d-\d\d\.json$")
        with open(os.path.join(folder, files[0]), "rb") as got, open(self.rig.expected, "rb") as want:
            self.assertEqual(got.read(), want.read())
        # The engineer sees the backup in the audit log.
        page.d.find_element(By.ID, "audit-refresh").click()
        wait_for(lambda: "backup" in page.js("return document.getElementById('audit-table').textContent"), 10)


if __name__ == "__main__":
    rig.main()
