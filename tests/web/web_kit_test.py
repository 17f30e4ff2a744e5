#!/usr/bin/python3
"""A programmer's own program as a web page, made with the installed web kit.

`make install` puts the kit and its web kit into a prefix of the test's own; a small C program,
written in a folder far from the kit's sources, with a data file of its own, becomes a page with
the installed `veldo-web-build`; the page runs in headless Chromium, draws what its data file
says and answers clicks. Then `make uninstall` leaves the prefix as it was.

    web_kit_test.py --build BUILD --web-build BUILD-WEB --source SOURCE
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from browser_test import HEIGHT, WIDTH, page_pixel, serve, start_chromium, stop_serving, wait_until

ARGS = None
BLUE = (0, 0, 255)
RED = (255, 0, 0)

PROGRAM = r"""/* A disc whose colour and size come from a file of the program's own, and a red disc
 * wherever the canvas is clicked. */
#include <stdio.h>
#include <veldo/kit.h>

int main(void) {
  int colour = VELDO_BLACK, radius = 10;
  FILE* settings = fopen("assets/disc.txt", "r");
  if (settings != NULL) {
    if (fscanf(settings, "%d %d", &colour, &radius) != 2)
      colour = VELDO_BLACK;
    fclose(settings);
  }
  kit_open(0, 0, "", 1);
  kit_set_logging(0);
  kit_clear();
  kit_circle(colour, 0, 0, radius);
  for (;;) {
    int x, y;
    char key;
    int kind = kit_await_event(&x, &y, &key);
    if (kind == VELDO_MOUSE)
      kit_circle(VELDO_RED, x, y, 8);
    if (kind == VELDO_QUIT)
      break;
  }
  kit_close();
  return 0;
}
"""


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n"
                             f"{result.stdout}{result.stderr}")
    return result


class WebKit(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="veldo-web-kit-")
        self.prefix = os.path.join(self.work, "prefix")
        self.home = os.path.join(self.work, "mygame")
        os.makedirs(os.path.join(self.home, "assets"))
        self.make = ["make", "--no-print-directory", "-C", ARGS.source, f"BUILD={ARGS.build}",
                     f"WEB_BUILD={ARGS.web_build}", f"PREFIX={self.prefix}"]

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_program_of_ones_own_becomes_a_page_with_its_files(self):
        installed = run(self.make + ["install"])
        self.assertIn("the web kit included", installed.stdout)
        command = os.path.join(self.prefix, "bin", "veldo-web-build")
        self.assertTrue(os.access(command, os.X_OK), "make install put no veldo-web-build in bin")

        with open(os.path.join(self.home, "mygame.c"), "w", encoding="utf-8") as file:
            file.write(PROGRAM)
        with open(os.path.join(self.home, "assets", "disc.txt"), "w", encoding="utf-8") as file:
            file.write("4 40\n")  # blue, radius 40
        # Mistakes are named, and nothing is made.
        missing = subprocess.run([command, "mygame.c", "--files", "sounds"], cwd=self.home,
                                 capture_output=True, text=True)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("cannot pack sounds", missing.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.home, "mygame-page")))

        made = run([command, "mygame.c", "--files", "assets/", "-o", "mygame-page/"],
                   cwd=self.home)
        self.assertIn("made mygame-page/", made.stdout)
        page = os.path.join(self.home, "mygame-page")
        self.assertEqual(sorted(os.listdir(page)),
                         ["index.data", "index.html", "index.js", "index.wasm"])

        server, address = serve(page)
        driver = start_chromium(os.path.join(self.work, "profile"))
        try:
            driver.get(address + "/")
            canvas = driver.find_element(By.ID, "canvas")

            def pixel(x, y):
                return page_pixel(driver, x, y)

            # The disc the data file asked for: blue, 81 pixels across, at the centre.
            wait_until("the disc of assets/disc.txt", lambda: pixel(300, 250) == BLUE)
            self.assertEqual(pixel(300 + 40, 250), BLUE)
            self.assertNotEqual(pixel(300 + 42, 250), BLUE)
            ActionChains(driver).move_to_element_with_offset(
                canvas, 450 - WIDTH // 2, 120 - HEIGHT // 2).click().perform()
            wait_until("a red disc where the page was clicked", lambda: pixel(450, 120) == RED)
            errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            self.assertEqual(errors, [], "the page reported errors on its console")
        finally:
            driver.quit()
            stop_serving(server)

        run(self.make + ["uninstall"])
        left = [os.path.join(root, name) for root, _, names in os.walk(self.prefix)
                for name in names]
        self.assertEqual(left, [], "make uninstall left files behind")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the desktop build")
    parser.add_argument("--web-build", required=True, help="the web build (make web)")
    parser.add_argument("--source", required=True, help="the kit's sources, for make install")
    ARGS, rest = parser.parse_known_args()
    ARGS.build = os.path.abspath(ARGS.build)
    ARGS.web_build = os.path.abspath(ARGS.web_build)
    ARGS.source = os.path.abspath(ARGS.source)
    for program in ["/usr/bin/chromium", "/usr/bin/chromedriver", shutil.which("em++") or "em++"]:
        if not os.access(program, os.X_OK):
            sys.exit(f"web_kit_test: {program} is missing")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
