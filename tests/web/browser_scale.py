#!/usr/bin/python3
"""The game's page on today's screens, in a real browser: headless Chromium at device pixel ratios
1, 2 and 3 and as a phone (390 x 844 CSS pixels at ratio 3, with touch), set through the Chrome
DevTools Protocol (Emulation.setDeviceMetricsOverride, Emulation.setTouchEmulationEnabled) and
touched with Input.dispatchTouchEvent.

What a person sees is read from the browser's own screenshots (Page.captureScreenshot, in device
pixels) and compared with the page's picture (Module.veldoPicture()) and with the desktop's replay
of the same script: the canvas must be whole on the screen, each canvas pixel a block of exactly
its colour (no blend of neighbours at any edge), and a golden script must end on the same pixels
at every ratio.

    browser_scale.py --pages BUILD-WEB --replay PATH/dovuvezuvir-replay --data tests/data
"""

import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser_test
from browser_test import (HEIGHT, RED, WIDTH, differing_pixels, page_pixel, png_rgb, serve, start_chromium,
                          stop_serving, wait_until)

ARGS = None
# The phone: CSS pixels, device pixel ratio.
PHONE = (390, 844, 3)
PHONE_TURNED = (844, 390, 3)


# A browser that offers no desynchronized canvas context, as the context's attributes tell.
HIDE_DESYNCHRONIZED = """
const attributes = CanvasRenderingContext2D.prototype.getContextAttributes;
CanvasRenderingContext2D.prototype.getContextAttributes = function() {
  return Object.assign(attributes.call(this), {desynchronized: false});
};
"""
# How the graphics canvas shows its pictures: through a desynchronized context of its own, through
# a plain one, or handed to the compositor (it then has no context to give).
CANVAS_PATH = """
try {
  const attributes = arguments[0].getContext('2d').getContextAttributes();
  return attributes.desynchronized ? 'desynchronized' : 'plain';
} catch (e) {
  return 'handed to the compositor';
}
"""


class Screen(unittest.TestCase):
    """One browser for the cases of a class; each case sets the screen it needs."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.base = serve(ARGS.pages)
        cls.profile = tempfile.mkdtemp(prefix="veldo-chromium-")
        cls.driver = start_chromium(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        stop_serving(cls.server)
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="veldo-web-test-")

    def tearDown(self):
        errors = [entry for entry in self.driver.get_log("browser")
                  if entry["level"] == "SEVERE" and "favicon" not in entry["message"]]
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        shutil.rmtree(self.work, ignore_errors=True)
        self.assertEqual(errors, [], "the page reported errors on its console")

    # ---- The screen ------------------------------------------------------------------------------

    def use_screen(self, width, height, ratio, phone=False):
        self.ratio = ratio
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": phone})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": phone, "maxTouchPoints": 5})

    def open_page(self, folder="dovuvezuvir", query=""):
        self.driver.get(f"{self.base}/{folder}/{query}")
        self.driver.execute_script("localStorage.clear()")
        self.driver.get(f"{self.base}/{folder}/{query}")
        self.folder = folder
        self.canvas = self.driver.find_element(By.ID, "canvas")

    def wait_for_title(self):
        wait_until("the title's red disc", lambda: self.pixel(245, 150) == RED)

    def pixel(self, x, y):
        return page_pixel(self.driver, x, y)

    def picture(self):
        """The page's picture, RGB."""
        return base64.b64decode(self.driver.execute_script("""
            const rgba = Module.veldoPicture().data;
            let text = '';
            for (let i = 0; i < rgba.length; i += 4)
              text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
            return btoa(text);"""))

    def settled_picture(self):
        previous = [self.picture()]

        def same():
            time.sleep(0.3)
            current = self.picture()
            agreed = current == previous[0]
            previous[0] = current
            return agreed
        wait_until("the picture to settle", same)
        return previous[0]

    def canvas_rect(self):
        """The canvas's place on the page in CSS pixels: left, top, width, height."""
        return self.driver.execute_script("""
            const r = arguments[0].getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];""", self.canvas)

    def block(self):
        """Device pixels per canvas pixel, as shown: the canvas element is the picture's size at
        that scale, rounded up to whole CSS pixels."""
        width = self.canvas_rect()[2] * self.ratio
        block = int(width // WIDTH)
        return block if width - block * WIDTH < 16 * self.ratio else None

    def shown(self, block):
        """What the screen shows where the canvas's picture is: RGB bytes of its device pixels."""
        left, top = self.canvas_rect()[:2]
        shot = os.path.join(self.work, "screen.png")
        with open(shot, "wb") as file:
            file.write(base64.b64decode(
                self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]))
        crop = f"{WIDTH * block}x{HEIGHT * block}+{round(left * self.ratio)}+{round(top * self.ratio)}"
        return subprocess.run(["convert", shot, "-crop", crop, "+repage", "-depth", "8", "rgb:-"],
                              check=True, capture_output=True).stdout

    def assert_screen_shows(self, picture, block, what):
        """The screen shows the picture with each pixel a block x block square of its colour."""
        self.assertEqual(self.block(), block, f"{what}: the canvas is shown at another scale")
        expected = b"".join(
            b"".join(picture[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3] * block
                     for x in range(WIDTH)) * block for y in range(HEIGHT))
        shown = self.shown(block)
        self.assertEqual(len(shown), len(expected), f"{what}: the canvas is cut off")
        if shown != expected:
            wrong = sum(1 for i in range(0, len(shown), 3) if shown[i:i + 3] != expected[i:i + 3])
            colours = len({shown[i:i + 3] for i in range(0, len(shown), 3)})
            self.fail(f"{what}: {wrong} device pixels differ from the picture in {block} x "
                      f"{block} blocks; the screen shows {colours} colours")

    def play_golden(self, name, expected):
        """Loads a golden script into the page and plays it to its end, which must show the
        expected picture; returns the picture shown."""
        script = os.path.join(ARGS.data, "golden", name)
        self.driver.find_element(By.ID, "veldo-load").send_keys(script)
        wait_until("the page to load the script",
                   lambda: "Loaded" in self.driver.find_element(By.ID, "veldo-status").text)
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("p").key_up(
            Keys.CONTROL).perform()
        last = [b""]

        def ended():
            last[0] = self.picture()
            return last[0] == expected
        try:
            wait_until(f"the end of {name}", ended)
        except AssertionError:
            difference = differing_pixels(last[0], expected)
            self.fail(f"{name} ends {difference} pixels away from the desktop's replay")
        return last[0]

    # ---- Touch -----------------------------------------------------------------------------------

    def touch(self, kind, points):
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y} for x, y in points]})

    def tap_at(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def canvas_point(self, x, y):
        """The CSS position of canvas pixel (x, y)'s middle."""
        left, top = self.canvas_rect()[:2]
        pixel = self.block() / self.ratio
        return left + (x + 0.5) * pixel, top + (y + 0.5) * pixel

    def tap_canvas(self, x, y):
        self.tap_at(*self.canvas_point(x, y))

    def tap_element(self, css, text=None):
        middle = self.driver.execute_script("""
            const found = Array.from(document.querySelectorAll(arguments[0])).filter(e =>
              arguments[1] === null || e.textContent.includes(arguments[1]))[0];
            const r = found.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", css, text)
        self.tap_at(*middle)

    def choose_by_tap(self, label):
        """Opens the Run menu with a tap and taps one of its entries."""
        self.tap_element(".veldo-menu-title")
        wait_until("the Run menu to open", lambda: self.driver.execute_script(
            "return document.querySelector('.veldo-popup').style.display === 'block'"))
        self.tap_element(".veldo-item .veldo-label", label)

    def checked(self, label):
        return self.driver.execute_script("""
            return Array.from(document.querySelectorAll('.veldo-item')).some(row =>
              row.querySelector('.veldo-label').textContent === arguments[0] &&
              row.classList.contains('veldo-checked'));""", label)

    def stored_script(self):
        return self.driver.execute_script(
            f"return localStorage.getItem('veldo:/{self.folder}/VELDO.SCR')") or ""


class Ratios(Screen):
    """The canvas at device pixel ratios 1, 2 and 3, and on a phone."""

    def test_the_canvas_is_whole_in_blocks_of_its_own_colours_and_a_golden_script_ends_alike(self):
        expected = browser_test.replay_picture(os.path.join(ARGS.data, "golden", "swat.scr"),
                                               self.work)
        # (screen, the block each canvas pixel becomes, whether the browser offers the canvas a
        # desynchronized context): a page of 800 x 700 CSS pixels has room for the canvas at the
        # ratio itself; the phone's 390 CSS pixels hold 1.95 canvas widths of its device pixels,
        # so it shows the canvas 1:1, the largest whole scale that fits. Where a browser offers
        # no desynchronized context (it says so in the context's attributes), the page hands the
        # canvas to the compositor instead.
        for (width, height, ratio), phone, block, offered in [((800, 700, 1), False, 1, True),
                                                              ((800, 700, 2), False, 2, True),
                                                              ((800, 700, 3), False, 3, True),
                                                              (PHONE, True, 1, True),
                                                              ((800, 700, 1), False, 1, False),
                                                              ((800, 700, 2), False, 2, False)]:
            what = f"{width} x {height} at ratio {ratio}" + ("" if offered else
                                                           ", no desynchronized context")
            with self.subTest(what):
                self.use_screen(width, height, ratio, phone)
                hidden = None if offered else self.driver.execute_cdp_cmd(
                    "Page.addScriptToEvaluateOnNewDocument", {"source": HIDE_DESYNCHRONIZED})
                try:
                    self.open_page()
                    self.wait_for_title()
                finally:
                    if hidden:
                        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                                    {"identifier": hidden["identifier"]})
                self.assertEqual(self.driver.execute_script(CANVAS_PATH, self.canvas),
                                 "desynchronized" if offered else "handed to the compositor", what)
                self.assertEqual(self.block(), block, what)
                left, top, shown_width, shown_height = self.canvas_rect()
                self.assertTrue(left >= 0 and top >= 0 and left + shown_width <= width and
                                top + shown_height <= height, f"{what}: the canvas is cut off")
                self.assert_screen_shows(self.picture(), block, f"{what}, the title")
                picture = self.play_golden("swat.scr", expected)
                self.assert_screen_shows(picture, block, f"{what}, the end of swat.scr")

    def test_on_a_phone_nothing_is_cut_off_and_the_log_opens_on_a_tap(self):
        self.use_screen(*PHONE, phone=True)
        self.open_page()
        self.wait_for_title()
        # The page is no wider than the screen: nothing scrolls sideways.
        self.assertLessEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth"), PHONE[0])
        # The script's controls are on the screen, large enough for a finger.
        for control in ["veldo-download", "veldo-load-label"]:
            left, top, width, height = self.driver.execute_script("""
                const r = document.getElementById(arguments[0]).getBoundingClientRect();
                return [r.left, r.top, r.width, r.height];""", control)
            self.assertTrue(left >= 0 and left + width <= PHONE[0] and top + height <= PHONE[1],
                            f"{control} is off the screen")
            self.assertGreaterEqual(height, 24, f"{control} is too small for a finger")
        # The Run menu, opened by a tap, fits the screen.
        self.tap_element(".veldo-menu-title")
        right = self.driver.execute_script(
            "return document.querySelector('.veldo-popup').getBoundingClientRect().right")
        self.assertLessEqual(right, PHONE[0], "the open Run menu is wider than the screen")
        self.tap_element(".veldo-menu-title")
        # The log starts folded and opens and folds again on a tap of its caption.
        wait_until("the log panel", lambda: self.driver.execute_script(
            "return !document.getElementById('veldo-log-window').hidden"))
        log_shown = "return document.getElementById('veldo-log').getClientRects().length > 0"
        self.assertFalse(self.driver.execute_script(log_shown), "the log is not folded")
        self.tap_element("#veldo-log-window .veldo-caption")
        wait_until("the log to open", lambda: self.driver.execute_script(log_shown))
        self.assertLessEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth"), PHONE[0],
            "the open log made the page wider than the screen")
        self.tap_element("#veldo-log-window .veldo-caption")
        wait_until("the log to fold", lambda: not self.driver.execute_script(log_shown))

    def test_a_turned_phone_and_a_new_ratio_resize_the_canvas_and_keep_it_sharp(self):
        self.use_screen(*PHONE, phone=True)
        self.open_page()
        self.wait_for_title()
        self.assertEqual(self.block(), 1)
        # Turned, the phone's height limits the canvas, which has room for blocks of 2.
        self.use_screen(*PHONE_TURNED, phone=True)
        wait_until("the canvas to follow the turn", lambda: self.block() == 2)
        self.assert_screen_shows(self.picture(), 2, "the turned phone")
        # A desktop window dragged to a screen of ratio 2: the same CSS size, blocks of 2.
        self.use_screen(800, 700, 1)
        wait_until("the canvas to follow", lambda: self.block() == 1)
        self.use_screen(800, 700, 2)
        wait_until("the canvas to follow the ratio", lambda: self.block() == 2)
        self.assert_screen_shows(self.picture(), 2, "ratio 2 after ratio 1")


class Touch(Screen):
    """A finger on the phone."""

    def test_a_tap_on_a_fly_swats_it(self):
        self.use_screen(*PHONE, phone=True)
        self.open_page()
        self.wait_for_title()
        self.choose_by_tap("Record Script")
        wait_until("Record Script's check mark", lambda: self.checked("Record Script"))
        # The touch starts play at once, while the finger is still down.
        self.touch("touchStart", [self.canvas_point(300, 400)])
        wait_until("the play frame", lambda: self.pixel(1, 13) == RED)
        self.touch("touchEnd", [])

        # A fly well inside the field, found by its red eyes; then the game is halted by taps on
        # the Run menu, and the fly found again where it stopped.
        def fly():
            return self.driver.execute_script("""
                const p = Module.veldoPicture(), d = p.data;
                for (let y = 60; y < 480; y++)
                  for (let x = 40; x < 560; x++) {
                    const i = (y * p.width + x) * 4;
                    if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) return [x + 2, y + 1];
                  }
                return null;""")
        wait_until("a fly inside the field", fly)
        self.choose_by_tap("Halt animation")
        self.settled_picture()
        eye = fly()
        self.assertIsNotNone(eye, "the fly flew off before the game halted")
        before = self.picture()
        self.tap_canvas(*eye)
        wait_until("the swing", lambda: self.picture() != before)
        shown = self.settled_picture()
        self.choose_by_tap("Record Script")
        wait_until("the recording to end", lambda: not self.checked("Record Script"))

        # The recording holds the tap as a click on the canvas pixel under the finger, and its
        # replay on the desktop scores the fly and ends on the page's picture.
        script = self.stored_script()
        clicks = re.findall(r"VELDO_MOUSE\((-?\d+), (-?\d+)\);", script)
        self.assertEqual(clicks[-1], (str(eye[0] - 300), str(250 - eye[1])), script)
        path = os.path.join(self.work, "VELDO.SCR")
        with open(path, "w", encoding="latin-1") as file:
            file.write(script)
        log = os.path.join(self.work, "replay.log")
        png = os.path.join(self.work, "replay.png")
        subprocess.run([ARGS.replay, "--png", png, "--log", log, path], check=True, cwd=self.work,
                       stdout=subprocess.DEVNULL)
        with open(log, encoding="latin-1") as file:
            scores = re.findall(r'"Score: (\d+)"', file.read())
        self.assertGreaterEqual(int(scores[-1]), 1, "the tap swatted nothing")
        self.assertEqual(differing_pixels(png_rgb(png), shown), 0,
                         "the replay of the taps differs from the page's picture")

    def console_lines(self):
        """What the program printed on its standard output since the last look."""
        return [re.sub(r'^\S+ \S+ "?|"$', "", entry["message"])
                for entry in self.driver.get_log("browser") if entry["level"] == "INFO"]

    def test_a_drag_is_motion_and_a_long_press_a_right_click_only_when_asked_for(self):
        self.use_screen(*PHONE, phone=True)
        # The events example asks for every kind of input with --all-input, and prints each event.
        self.open_page("examples/events", "?--all-input")
        lines = []
        wait_until("the example's first tick", lambda: lines.extend(self.console_lines()) or
                   "PERIODIC" in lines)
        # A finger put down on canvas pixel (100, 100), dragged to (160, 130) and held there.
        start = self.canvas_point(100, 100)
        self.touch("touchStart", [start])
        for step in range(1, 7):
            self.touch("touchMove", [self.canvas_point(100 + 10 * step, 100 + 5 * step)])
            time.sleep(0.05)
        time.sleep(0.8)
        self.touch("touchEnd", [])
        wait_until("the motion", lambda: lines.extend(self.console_lines()) or
                   "MOTION -140 120" in lines)
        self.assertIn("MOUSE -200 150", lines)
        # The press moved far: it was a drag, not a long press.
        self.assertFalse([line for line in lines if line.startswith("RIGHT_CLICK")], lines)
        # A finger held still for a while is a right click too, after the click it made at once.
        self.touch("touchStart", [self.canvas_point(400, 300)])
        time.sleep(0.8)
        self.touch("touchEnd", [])
        wait_until("the long press", lambda: lines.extend(self.console_lines()) or
                   "RIGHT_CLICK 100 -50" in lines)
        self.assertLess(lines.index("MOUSE 100 -50"), lines.index("RIGHT_CLICK 100 -50"))

        # The game asks for no buttons: a long press is its one click and nothing more.
        self.open_page()
        self.wait_for_title()
        self.choose_by_tap("Record Script")
        wait_until("Record Script's check mark", lambda: self.checked("Record Script"))
        self.touch("touchStart", [self.canvas_point(300, 400)])
        time.sleep(0.8)
        self.touch("touchEnd", [])
        self.choose_by_tap("Record Script")
        wait_until("the recording to end", lambda: not self.checked("Record Script"))
        self.assertRegex(self.stored_script(),
                         r"^(VELDO_PERIODIC\(\d+\);\n)?VELDO_MOUSE\(0, -150\);\n"
                         r"(VELDO_PERIODIC\(\d+\);\n)?$")

    def test_a_finger_on_the_canvas_never_scrolls_the_page_nor_selects(self):
        # Turned, the phone shows less than the page: the page itself can scroll.
        self.use_screen(*PHONE_TURNED, phone=True)
        self.open_page()
        self.wait_for_title()
        scrolled = "return window.scrollY"
        # A swipe up on the canvas moves nothing.
        self.touch("touchStart", [self.canvas_point(300, 450)])
        for step in range(1, 8):
            self.touch("touchMove", [self.canvas_point(300, 450 - 50 * step)])
        self.touch("touchEnd", [])
        time.sleep(0.5)
        self.assertEqual(self.driver.execute_script(scrolled), 0, "the swipe scrolled the page")
        self.assertEqual(self.driver.execute_script("return String(getSelection())"), "")
        # The same swipe below the canvas does scroll it: the page could have moved.
        below = self.driver.execute_script(
            "return document.getElementById('veldo-tools').getBoundingClientRect().top + 8")
        self.touch("touchStart", [(700, below)])
        for step in range(1, 8):
            self.touch("touchMove", [(700, below - 30 * step)])
        self.touch("touchEnd", [])
        wait_until("the page to scroll", lambda: self.driver.execute_script(scrolled) > 0)


def main():
    global ARGS
    ARGS, rest = browser_test.arguments("browser_scale")
    browser_test.ARGS = ARGS
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
