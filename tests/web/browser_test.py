#!/usr/bin/python3
"""The game's page in a real browser: Debian's Chromium, headless, driven through its WebDriver.

The pages are served on 127.0.0.1 by a server of the test's own (a thread of this process), and
the pictures are read from the page (Module.veldoPicture(): the kit's 601 x 501 picture as it was
handed to the page, which the canvas shows at the scale the page has room for; what the canvas
shows on the screen is checked against it in browser_scale.py). The desktop's `dovuvezuvir-replay` says
what the pictures must be.

    browser_test.py --pages BUILD-WEB --replay PATH/dovuvezuvir-replay --pong PATH/examples/pong
                    --data tests/data
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ARGS = None
WIDTH, HEIGHT = 601, 501
RED = (255, 0, 0)
# A recording started on the title screen begins with the title's ticks.
TITLE_TICKS = r"^(VELDO_PERIODIC\(\d+\);\n)?"
WAIT_LIMIT = float(os.environ.get("VELDO_WAIT_LIMIT", "30"))

# Runs in every page before its own scripts. A busy machine can hold a page back for any time, so
# the tests never count wall-clock time: they count the page's own progress. `shown` counts the
# pictures handed to any canvas but the log panel's; `beats` counts the turns of a 25 ms timer of
# the page's own. The kit's ticks are timers on the same queue, so a page that has had 12 beats
# has also had its ticks' chances to run.
PROBE = """
window.__veldoProbe = {shown: 0, beats: 0};
(function() {
  // A canvas whose drawing went to the compositor (transferControlToOffscreen) is drawn through
  // an OffscreenCanvas: that one keeps the element's id, so that the log's pictures are told apart.
  if (window.HTMLCanvasElement && HTMLCanvasElement.prototype.transferControlToOffscreen) {
    const transfer = HTMLCanvasElement.prototype.transferControlToOffscreen;
    HTMLCanvasElement.prototype.transferControlToOffscreen = function() {
      const offscreen = transfer.apply(this, arguments);
      offscreen.__veldoId = this.id;
      return offscreen;
    };
  }
  const counted = (prototype, name) => {
    const original = prototype[name];
    prototype[name] = function() {
      if ((this.canvas.id || this.canvas.__veldoId) !== 'veldo-log') __veldoProbe.shown++;
      return original.apply(this, arguments);
    };
  };
  for (const context of [window.CanvasRenderingContext2D, window.OffscreenCanvasRenderingContext2D]) {
    if (!context) continue;
    counted(context.prototype, 'putImageData');
    counted(context.prototype, 'drawImage');
  }
  setInterval(() => __veldoProbe.beats++, 25);
})();
"""
# A picture that no tick changed in this many beats stands still.
STILL_BEATS = 12

# The Run menu as the desktop shows it: text, shortcut, greyed.
RUN_MENU = [
    ("Animate", "Ctrl+A", False),
    ("Halt animation", "Ctrl+H", False),
    ("Advance one frame", "Ctrl+F", False),
    None,
    ("Logging", "Ctrl+L", False),
    None,
    ("Record Script", "Ctrl+R", False),
    ("Playback Script", "Ctrl+P", False),
    ("Play One Script", "Ctrl+O", False),
    None,
    ("Quit", "Ctrl+Q", False),
    None,
    ("CONTACTS:", "", True),
    ('MAC: see "Contacts and updates" in README.md', "", True),
    ('WINDOWS: see "Contacts and updates" in README.md', "", True),
    ('UPDATES: see "Contacts and updates" in README.md', "", True),
]
MNEMONICS = {"Animate": "A", "Halt animation": "H", "Advance one frame": "f", "Logging": "L",
             "Record Script": "R", "Playback Script": "P", "Play One Script": "O", "Quit": "Q"}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait_until(what, condition, limit=WAIT_LIMIT):
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {limit:.0f} s waiting for {what}")
        time.sleep(0.05)


def png_rgb(png):
    """A picture of the window's 601 x 501, as RGB bytes."""
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    assert len(rgb) == WIDTH * HEIGHT * 3, f"{png} is not {WIDTH} x {HEIGHT}"
    return rgb


def replay_picture(script, work, tool=None):
    """A replay tool's final picture, the window's 601 x 501 (dovuvezuvir-replay's by default)."""
    png = os.path.join(work, "replayed.png")
    subprocess.run([tool or ARGS.replay, "--png", png, script], check=True, cwd=work,
                   stdout=subprocess.DEVNULL)
    return png_rgb(png)


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def page_pixel(driver, x, y):
    """A pixel of the page's picture, RGB; None before the page has one. It is read from the page's
    own copy of the picture: the canvas element may have handed its drawing to the compositor, and
    then has no context to read back."""
    found = driver.execute_script("""
        const picture = window.Module && Module.veldoPicture && Module.veldoPicture();
        if (!picture) return null;
        const i = (arguments[1] * picture.width + arguments[0]) * 4;
        return Array.from(picture.data.slice(i, i + 3));""", x, y)
    return tuple(found) if found else None


def serve(folder):
    """An HTTP server of the folder on 127.0.0.1, in a thread of this process, and its address."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def stop_serving(server):
    server.shutdown()
    server.server_close()


def start_chromium(profile, downloads=None):
    """Debian's Chromium, headless, through its WebDriver, with a profile of its own."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--window-size=1000,1200", f"--user-data-dir={profile}"]:
        options.add_argument(argument)
    if downloads:
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads, "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    return driver


class Browser(unittest.TestCase):
    """One browser for all cases of a class; each case starts on a fresh page with empty storage."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.base = serve(ARGS.pages)
        cls.profile = tempfile.mkdtemp(prefix="veldo-chromium-")
        cls.downloads = tempfile.mkdtemp(prefix="veldo-downloads-")
        cls.driver = start_chromium(cls.profile, cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        stop_serving(cls.server)
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="veldo-web-test-")
        self.driver.get(self.base + "/dovuvezuvir/")
        self.driver.execute_script("localStorage.clear()")
        self.open_game()

    def tearDown(self):
        errors = [entry for entry in self.driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        shutil.rmtree(self.work, ignore_errors=True)
        self.assertEqual(errors, [], "the page reported errors on its console")

    # ---- Driving the page ------------------------------------------------------------------------

    def open_game(self):
        self.driver.get(self.base + "/dovuvezuvir/")
        self.canvas = self.driver.find_element(By.ID, "canvas")
        wait_until("the title's red disc", lambda: self.pixel(245, 150) == RED)

    def picture(self):
        """The page's picture, RGB."""
        encoded = self.driver.execute_script("""
            const rgba = Module.veldoPicture().data;
            const rgb = new Uint8Array(rgba.length / 4 * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
              rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 8192)
              text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
            return btoa(text);""")
        return base64.b64decode(encoded)

    def pixel(self, x, y):
        return page_pixel(self.driver, x, y)

    def click(self, x, y):
        """A left click on the middle of canvas pixel (x, y), at whatever scale the page shows it
        (the canvas element is the picture's size in whole blocks of device pixels, rounded up to
        whole CSS pixels)."""
        width, height, ratio = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.width, r.height, devicePixelRatio];", self.canvas)
        pixel = (width * ratio // WIDTH) / ratio
        ActionChains(self.driver).move_to_element_with_offset(
            self.canvas, (x + 0.5) * pixel - width / 2, (y + 0.5) * pixel - height / 2).click(
            ).perform()

    def ctrl(self, letter):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(letter).key_up(
            Keys.CONTROL).perform()

    def probe(self):
        """(pictures shown, beats) of the page so far."""
        return tuple(self.driver.execute_script(
            "return [__veldoProbe.shown, __veldoProbe.beats]"))

    def wait_beats(self, beats):
        """Waits until the page has had `beats` more turns of its own timer."""
        start = self.probe()[1]
        wait_until(f"{beats} beats of the page", lambda: self.probe()[1] >= start + beats)

    def wait_frames(self, frames):
        """Waits until the page has shown `frames` more pictures."""
        start = self.probe()[0]
        wait_until(f"{frames} more pictures", lambda: self.probe()[0] >= start + frames)

    def settled_picture(self):
        """The picture once no new one has been shown for STILL_BEATS beats of the page."""
        mark = [self.probe()]

        def still():
            shown, beats = self.probe()
            if shown != mark[0][0]:
                mark[0] = (shown, beats)
                return False
            return beats >= mark[0][1] + STILL_BEATS
        wait_until("the picture to settle", still)
        return self.picture()

    def menu_entries(self):
        return self.driver.execute_script("""
            return Array.from(document.querySelectorAll('.veldo-popup > div')).map(row =>
              row.classList.contains('veldo-separator') ? null : {
                label: row.querySelector('.veldo-label').textContent,
                underlined: Array.from(row.querySelectorAll('.veldo-label u'))
                                 .map(u => u.textContent).join(''),
                shortcut: row.querySelector('.veldo-shortcut').textContent,
                checked: row.classList.contains('veldo-checked'),
                grayed: row.classList.contains('veldo-grayed')});""")

    def checked(self, label):
        return [e["checked"] for e in self.menu_entries() if e and e["label"] == label][0]

    def stored_script(self):
        return self.driver.execute_script(
            "return localStorage.getItem('veldo:/dovuvezuvir/VELDO.SCR')")

    def has_fly(self):
        """A fly's red eye somewhere on the field, below the top bar."""
        return self.driver.execute_script("""
            const d = Module.veldoPicture().data;
            for (let i = 601 * 30 * 4; i < d.length; i += 4)
              if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) return true;
            return false;""")

    def play_back(self, script):
        """Loads the script into the page and plays it back to its end; the picture it leaves."""
        self.driver.find_element(By.ID, "veldo-load").send_keys(script)
        wait_until("the page to load the script",
                   lambda: "Loaded" in self.driver.find_element(By.ID, "veldo-status").text)
        self.ctrl("p")
        wait_until("the end of the playback", lambda: not self.checked("Playback Script"))
        return self.settled_picture()

    def assert_plays_back_to_golden(self, example):
        """The desktop's recording of the example, played back in its page, ends on its golden
        picture."""
        shown = self.play_back(os.path.join(ARGS.data, "examples", example + ".scr"))
        expected = png_rgb(os.path.join(ARGS.data, "examples", example + ".png"))
        difference = differing_pixels(shown, expected)
        self.assertEqual(difference, 0, f"the page's picture differs in {difference} pixels")

    def start_play(self):
        self.click(300, 400)
        wait_until("the play frame (the spawn button's red border)",
                   lambda: self.pixel(1, 13) == RED)



class Page(Browser):
    """The game's page."""


    def test_a_click_starts_play_flies_come_and_ctrl_h_halts_until_ctrl_a(self):
        title = self.picture()
        self.wait_beats(20)
        self.assertEqual(self.picture(), title, "the title changed without input")
        self.start_play()
        wait_until("a fly on the field", self.has_fly)
        wait_until("the flies to move", lambda: self.picture() != self.picture())

        self.ctrl("h")
        halted = self.settled_picture()
        self.wait_beats(40)
        self.assertEqual(differing_pixels(self.picture(), halted), 0,
                         "the picture changed in the 40 beats after Ctrl+H")

        self.ctrl("a")
        wait_until("the game to move again after Ctrl+A", lambda: self.picture() != halted)

    def test_the_run_menu_shows_the_desktops_entries_marks_and_greyed_lines(self):
        self.driver.find_element(By.CSS_SELECTOR, ".veldo-menu-title").click()
        entries = self.menu_entries()
        self.assertEqual(len(entries), 16)
        for entry, expected in zip(entries, RUN_MENU):
            if expected is None:
                self.assertIsNone(entry)
                continue
            label, shortcut, grayed = expected
            self.assertEqual((entry["label"], entry["shortcut"], entry["grayed"]),
                             (label, shortcut, grayed))
            self.assertEqual(entry["underlined"], MNEMONICS.get(label, ""), label)
        # The game turns logging off at its start; nothing else is on.
        self.assertEqual([e["label"] for e in entries if e and e["checked"]], [])

        # While the menu is open the game stands still, though it was running.
        self.start_play_with_menu_closed()
        self.driver.find_element(By.CSS_SELECTOR, ".veldo-menu-title").click()
        frozen = self.picture()
        self.wait_beats(24)
        self.assertEqual(self.picture(), frozen, "the game moved while the menu was open")

        # The marks follow the kit: chosen with the mouse, and with the shortcuts.
        self.choose("Logging")
        wait_until("Logging's check mark", lambda: self.checked("Logging"))
        self.ctrl("r")
        wait_until("Record Script's check mark", lambda: self.checked("Record Script"))
        self.ctrl("l")
        wait_until("Logging's mark to go", lambda: not self.checked("Logging"))
        self.assertTrue(self.checked("Record Script"))
        # A greyed entry cannot be chosen: the menu stays open and nothing happens.
        self.driver.find_element(By.CSS_SELECTOR, ".veldo-menu-title").click()
        self.driver.find_elements(By.CSS_SELECTOR, ".veldo-item.veldo-grayed")[0].click()
        self.assertTrue(self.driver.execute_script(
            "return document.querySelector('.veldo-popup').style.display === 'block'"))
        self.choose("Quit")
        wait_until("the page to say the program ended", lambda: "ended" in self.driver.find_element(
            By.ID, "veldo-status").text)
        # Quitting completed the recording that was on: the ticks since Ctrl+R, as one run.
        self.assertRegex(self.stored_script(), r"^VELDO_PERIODIC\([1-9]\d*\);\n$")

    def start_play_with_menu_closed(self):
        self.driver.find_element(By.TAG_NAME, "body").click()
        self.start_play()

    def choose(self, label):
        if not self.driver.execute_script(
                "return document.querySelector('.veldo-popup').style.display === 'block'"):
            self.driver.find_element(By.CSS_SELECTOR, ".veldo-menu-title").click()
        rows = self.driver.find_elements(By.CSS_SELECTOR, ".veldo-item")
        [row for row in rows if row.find_element(By.CSS_SELECTOR, ".veldo-label").text == label][
            0].click()

    def test_a_golden_script_loaded_into_the_page_ends_on_the_desktop_replays_picture(self):
        for name in ["spree.scr", "swat.scr"]:
            script = os.path.join(ARGS.data, "golden", name)
            expected = replay_picture(script, self.work)
            shown = self.play_back(script)
            difference = differing_pixels(shown, expected)
            self.assertEqual(difference, 0, f"{name}: the page's picture differs from the replay's "
                             f"in {difference} pixels")
            self.open_game()

    def test_a_game_recorded_in_the_page_and_downloaded_replays_to_the_pages_picture(self):
        self.ctrl("r")
        self.start_play()
        # Play between the clicks is counted in pictures shown, about one a tick.
        self.wait_frames(40)
        self.click(150, 300)  # a swing
        self.wait_frames(16)
        self.click(34, 13)  # the spawn button
        self.wait_frames(24)
        self.click(450, 200)
        self.wait_frames(32)
        self.ctrl("h")
        shown = self.settled_picture()
        self.ctrl("r")
        wait_until("Record Script's mark to go", lambda: not self.checked("Record Script"))

        self.driver.find_element(By.ID, "veldo-download").click()
        downloaded = os.path.join(self.downloads, "VELDO.SCR")
        wait_until("the download", lambda: os.path.exists(downloaded))
        script = os.path.join(self.work, "VELDO.SCR")
        shutil.move(downloaded, script)
        with open(script, encoding="latin-1") as file:
            text = file.read()
        self.assertEqual(text, self.stored_script())
        self.assertEqual(text.count("VELDO_MOUSE("), 4, text)
        self.assertEqual(differing_pixels(replay_picture(script, self.work), shown), 0,
                         "the replay of the page's recording differs from the page's picture")

    def test_leaving_the_page_completes_the_recording_and_the_script_outlives_the_page(self):
        self.ctrl("r")
        self.start_play()
        # About a second of play: each tick shows a picture.
        self.wait_frames(40)
        # The ticks since the click are an open run, written only when the recording ends.
        self.assertRegex(self.stored_script(), TITLE_TICKS + r"VELDO_MOUSE\(0, -150\);\n$")
        self.driver.get(self.base + "/")
        self.open_game()
        kept = self.stored_script()
        self.assertRegex(kept, TITLE_TICKS + r"VELDO_MOUSE\(0, -150\);\nVELDO_PERIODIC\((\d+)\);\n$")
        ticks = int(kept.split("(")[-1].split(")")[0])
        self.assertGreater(ticks, 30, "the run of ticks was cut short")
        # The new page took the kept script back: it is the one offered for download.
        self.driver.find_element(By.ID, "veldo-download").click()
        downloaded = os.path.join(self.downloads, "VELDO.SCR")
        wait_until("the download", lambda: os.path.exists(downloaded))
        with open(downloaded, encoding="latin-1") as file:
            self.assertEqual(file.read(), kept)
        os.remove(downloaded)


    def test_every_way_a_program_changes_the_script_file_reaches_the_pages_storage(self):
        # The page keeps the script only after a file call touched it: a whole new file, one
        # renamed over it, one truncated, one appended to, and one deleted (the last kept stays),
        # each of any bytes, reaches the storage at the next tick.
        self.start_play()
        anything = bytes(range(256)) * 3
        steps = [  # what the program does, the bytes it writes, the script kept after it
            ("FS.writeFile(path, bytes)", anything, anything),
            ("FS.writeFile(path + '.new', bytes); FS.rename(path + '.new', path)",
             b"renamed\xff\n", b"renamed\xff\n"),
            ("FS.truncate(path, 3)", b"", b"ren"),
            ("const s = FS.open(path, 'a'); FS.write(s, bytes, 0, bytes.length); FS.close(s)",
             b"\x00+", b"ren\x00+"),
            ("FS.unlink(path)", b"", b"ren\x00+"),
        ]
        for action, data, kept in steps:
            self.driver.execute_script(
                "const path = '/VELDO.SCR'; const bytes = new Uint8Array(arguments[0]);" + action,
                list(data))
            wait_until(f"the storage to follow {action}",
                       lambda kept=kept: self.stored_script() == kept.decode("latin-1"))


class ExamplePage(Browser):
    """Pong, which asks the kit for arrow keys, their releases and the mouse's motion."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="veldo-web-test-")
        self.driver.get(self.base + "/examples/pong/")
        self.driver.execute_script("localStorage.clear()")
        self.open_game()

    def open_game(self):
        self.driver.get(self.base + "/examples/pong/")
        self.canvas = self.driver.find_element(By.ID, "canvas")
        # The page is up once the net's dashes are drawn down the middle.
        wait_until("pong's first frame", lambda: self.pixel(300, 60) not in (None, (0, 0, 0)))

    def stored_script(self):
        return self.driver.execute_script(
            "return localStorage.getItem('veldo:/examples/pong/VELDO.SCR')")

    def test_keys_their_releases_and_motion_are_recorded_and_replay_on_the_desktop(self):
        self.ctrl("r")
        body = self.driver.find_element(By.TAG_NAME, "body")
        ActionChains(self.driver).move_to_element_with_offset(self.canvas, -200, 0).perform()
        body.send_keys(Keys.ENTER)  # serve
        ActionChains(self.driver).key_down(Keys.ARROW_UP).pause(0.6).key_up(
            Keys.ARROW_UP).perform()
        for offset in range(-150, 151, 50):
            ActionChains(self.driver).move_to_element_with_offset(self.canvas, -200,
                                                                  offset).perform()
            time.sleep(0.1)
        time.sleep(0.5)
        self.ctrl("h")
        shown = self.settled_picture()
        self.ctrl("r")
        wait_until("the recording to end", lambda: (self.stored_script() or "").endswith(");\n")
                   and not self.checked("Record Script"))
        script = os.path.join(self.work, "VELDO.SCR")
        with open(script, "w", encoding="latin-1") as file:
            file.write(self.stored_script())
        with open(script, encoding="latin-1") as file:
            text = file.read()
        for kind in ["VELDO_DOWN(", "VELDO_UP(", "VELDO_HOVER("]:
            self.assertIn(kind, text)
        self.assertEqual(differing_pixels(replay_picture(script, self.work, ARGS.pong), shown), 0,
                         "pong's replay of the page's recording differs from the page's picture")

    def test_the_page_starts_sound_at_the_first_click_and_is_heard_after_it(self):
        # The page's audio is tapped where it reaches the speakers: an analyser is put between
        # the last node and the destination, and the loudest sample it has passed is kept.
        tap = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.veldoHeard = {analyser: null, peak: 0, contexts: 0};
            const connect = AudioNode.prototype.connect;
            AudioNode.prototype.connect = function(target, ...rest) {
              if (!(target instanceof AudioDestinationNode) || this instanceof AnalyserNode)
                return connect.call(this, target, ...rest);
              const analyser = this.context.createAnalyser();
              analyser.fftSize = 2048;
              connect.call(this, analyser);
              connect.call(analyser, target);
              window.veldoHeard.analyser = analyser;
              window.veldoHeard.contexts++;
              const samples = new Float32Array(analyser.fftSize);
              setInterval(() => {
                analyser.getFloatTimeDomainData(samples);
                for (const v of samples)
                  window.veldoHeard.peak = Math.max(window.veldoHeard.peak, Math.abs(v));
              }, 20);
              return target;
            };"""})
        try:
            self.open_game()
            status = self.driver.find_element(By.ID, "veldo-status")
            # Pong has loaded its sounds: the page says when sound will start, and starts none.
            wait_until("the page to tell when sound starts",
                       lambda: status.text == "Sound starts at the first click or key on the page.")
            time.sleep(0.5)
            self.assertEqual(self.driver.execute_script("return window.veldoHeard.contexts"), 0,
                             "the page started its sound before a click or key")
            # The click serves: an 880 Hz tone at volume 40, a tenth of the full range, then the
            # ball's bounces.
            self.click(300, 250)
            wait_until("the serve to be heard",
                       lambda: self.driver.execute_script("return window.veldoHeard.peak") > 0.05)
            self.assertEqual(status.text, "", "the note about sound stayed after the click")
            self.assertEqual(self.driver.execute_script("return window.veldoHeard.contexts"), 1)
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": tap["identifier"]})

    def test_a_desktop_recording_of_pong_plays_back_to_its_golden_picture(self):
        self.assert_plays_back_to_golden("pong")


class SpritesPage(Browser):
    """The sprites example, whose page carries its picture file, critter.png, packed with it."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="veldo-web-test-")
        self.driver.get(self.base + "/examples/sprites/")
        self.driver.execute_script("localStorage.clear()")
        self.driver.get(self.base + "/examples/sprites/")
        self.canvas = self.driver.find_element(By.ID, "canvas")
        # The page is up once the meadow, drawn from the picture, is there.
        wait_until("the meadow", lambda: self.pixel(300, 400) != (255, 255, 255))

    def test_the_desktop_recording_plays_back_to_its_golden_picture(self):
        self.assert_plays_back_to_golden("sprites")


def arguments(name, programs=()):
    """The command line's --pages, --replay, --data and the other `programs` (option, help) as
    absolute paths, once the browser, its driver, the programs and the game's page are there; and
    the arguments left for unittest. `name` is the test's, for its messages."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", required=True, help="the folder make web built")
    parser.add_argument("--replay", required=True, help="the desktop's dovuvezuvir-replay")
    for option, help_text in programs:
        parser.add_argument(option, required=True, help=help_text)
    parser.add_argument("--data", required=True, help="tests/data")
    args, rest = parser.parse_known_args()
    for key, value in vars(args).items():
        setattr(args, key, os.path.abspath(value))
    needed = [args.replay] + [getattr(args, option[2:]) for option, _ in programs]
    for program in ["/usr/bin/chromium", "/usr/bin/chromedriver"] + needed:
        if not os.access(program, os.X_OK):
            sys.exit(f"{name}: {program} is missing")
    if not os.path.exists(os.path.join(args.pages, "dovuvezuvir", "index.html")):
        sys.exit(f"{name}: no game page in {args.pages}: run make web")
    return args, rest


def main():
    global ARGS
    ARGS, rest = arguments("browser_test", [("--pong", "the desktop's pong example")])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
