#!/usr/bin/python3
"""The game's page in Chromium: size, start-up, waiting and speed, measured in one run.

    bench/web_bench.py [--pages build-web] [--native build] [--rounds 3]

Prints, each with the goal it is measured against:
  - the game page's files, in all (goal: under 5 MB);
  - the time from the page starting to load (navigation start, from a server on 127.0.0.1) to the
    first painted frame that shows the title screen (goal: within 2 s);
  - the browser's CPU while the game is halted (goal: under 2% of a core) and, for comparison,
    while it runs;
  - the ticks the game receives a second at its 25 ms period (goal: 40 +- 1), counted from a
    recording made in the page (Ctrl+R, play, Ctrl+R) over the time between the two key presses;
  - the game at full load (filled to 50 flies with the spawn button): the page's CPU, all of the
    browser's processes, beside the desktop game's and its X server's (bench/game_cpu.sh, run
    here too) (goals: the page at most twice the desktop's two together, the desktop game at
    most 5%), and what the browser takes for showing 40 frames a second on a page that computes
    nothing; both with their shares by kind of Chromium process (renderer: the page's JavaScript
    and WebAssembly, and its canvas; gpu-process: the compositor, which draws in software here;
    browser; utility); the desktop, the page and the frames-only page take turns for --rounds
    rounds (3), ten seconds each, and the figures are the rounds' medians;
  - the headless play loop (bench/play: 50 flies, 200 debris particles, both announcements, each
    pass taking an event, stepping the game and redrawing the whole frame) natively and compiled
    to WebAssembly in Chromium: the same program, the same work, the same frames; the ratio of
    their best rounds (goal: WebAssembly at least a third of native).

The pages come from `make web`, the native benchmark from `make build` (build/bench/play).
"""

import argparse
import functools
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1000,1200"]

# Runs in the page before its own scripts: notes when a frame first shows the title's red disc (the
# page's picture, as the canvas shows it), and when each key reaches the page.
WATCH_PAGE = """
window.__veldo = {titleMs: null, keys: []};
addEventListener('keydown', e => __veldo.keys.push([e.key, performance.now()]), true);
(function look() {
  if (!location.pathname.startsWith('/dovuvezuvir/')) return;
  const picture = window.Module && Module.veldoPicture && Module.veldoPicture();
  if (picture) {
    const i = (150 * picture.width + 245) * 4, p = picture.data;
    if (p[i] === 255 && p[i + 1] === 0 && p[i + 2] === 0) { __veldo.titleMs = performance.now(); return; }
  }
  requestAnimationFrame(look);
})();
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    def __init__(self, base):
        self.profile = tempfile.mkdtemp(prefix="veldo-bench-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in CHROMIUM_ARGS + [f"--user-data-dir={self.profile}"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_PAGE})
        self.base = base
        self.service_pid = self.driver.service.process.pid

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def wait(self, what, condition, limit=60):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                raise SystemExit(f"web_bench: timed out waiting for {what}")
            time.sleep(0.02)

    def cpu_seconds(self):
        """User and system CPU of every process under the WebDriver (the whole browser), in all
        and by kind of process: {"browser": ..., "renderer": ..., "gpu-process": ..., ...}."""
        children = {}
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open(f"/proc/{pid}/stat") as stat:
                        fields = stat.read().rsplit(")", 1)[1].split()
                    children.setdefault(int(fields[1]), []).append(int(pid))
                except OSError:
                    pass
        kinds, todo = {}, list(children.get(self.service_pid, []))
        ticks = os.sysconf("SC_CLK_TCK")
        while todo:
            pid = todo.pop()
            todo.extend(children.get(pid, []))
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    kind = re.search(rb"--type=([\w-]+)", cmdline.read())
                kind = kind.group(1).decode() if kind else "browser"
                kinds[kind] = kinds.get(kind, 0) + (int(fields[11]) + int(fields[12])) / ticks
            except OSError:
                pass
        return kinds

    def core_shares(self, seconds):
        """The browser's share of a core over `seconds`, in all and by kind of process."""
        start_cpu, start = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        end_cpu, elapsed = self.cpu_seconds(), time.monotonic() - start
        shares = {kind: 100.0 * (end_cpu[kind] - start_cpu.get(kind, 0)) / elapsed
                  for kind in end_cpu}
        return sum(shares.values()), shares

    def core_share(self, seconds):
        return self.core_shares(seconds)[0]

    def ctrl(self, letter):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(letter).key_up(
            Keys.CONTROL).perform()


def desktop_full_load(native):
    """The desktop game filled to 50 flies under Xvfb, as bench/game_cpu.sh measures it: the game's
    and its X server's shares of a core."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game_cpu.sh")
    out = subprocess.run(["bash", script, native], capture_output=True, text=True,
                         timeout=600).stdout
    found = re.search(r"linux game, 50 flies: ([\d.]+)% of one core.*?Xvfb ([\d.]+)%", out)
    if not found:
        raise SystemExit(f"web_bench: bench/game_cpu.sh measured nothing:\n{out}")
    return float(found.group(1)), float(found.group(2))


def page_full_load(browser, base):
    """The game's page filled to 50 flies as a player fills it (a click into play, then the spawn
    button until the table is full): the browser's share of a core over ten seconds."""
    driver = browser.driver
    driver.get(base + "/dovuvezuvir/")
    browser.wait("the title screen",
                 lambda: driver.execute_script("return __veldo.titleMs") is not None)
    canvas = driver.find_element(By.ID, "canvas")
    width, height, ratio = driver.execute_script(
        "const r = arguments[0].getBoundingClientRect(); return [r.width, r.height, "
        "devicePixelRatio];", canvas)
    # The canvas is the picture's size in whole blocks of device pixels, rounded up to whole CSS
    # pixels.
    pixel = (width * ratio // 601) / ratio

    def click(x, y):
        ActionChains(driver).move_to_element_with_offset(
            canvas, (x + 0.5) * pixel - width / 2, (y + 0.5) * pixel - height / 2).click().perform()
    # Canvas (x, y) is canvas pixel (300 + x, 250 - y): the field starts play, the spawn button
    # at (-266, 237) adds a fly per click on top of the two that ticks bring.
    click(300, 400)
    time.sleep(0.5)
    for _ in range(48):
        click(34, 13)
    time.sleep(2.0)
    return browser.core_shares(10.0)


# A page that only shows ready-made pictures: eight 601 x 501 frames, made once, put on an opaque
# canvas one every 25 ms, through the context the kit's page takes (desynchronized where the
# browser offers it, else a canvas handed to the compositor).
FRAMES_ONLY = """
document.body.innerHTML = '<canvas id="c" width="601" height="501"></canvas>';
const canvas = document.getElementById('c');
const tried = document.createElement('canvas').getContext('2d', {desynchronized: true});
const context = tried.getContextAttributes().desynchronized
    ? canvas.getContext('2d', {alpha: false, desynchronized: true})
    : (canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas)
        .getContext('2d', {alpha: false});
const frames = [];
for (let n = 0; n < 8; n++) {
  const image = new ImageData(601, 501);
  for (let i = 0; i < image.data.length; i += 4) {
    const x = (i / 4) % 601, y = Math.floor(i / 4 / 601);
    image.data.set([(x * 3 + n * 17) & 255, (y * 5 + n * 29) & 255, 128, 255], i);
  }
  frames.push(image);
}
let shown = 0;
(function next() {
  context.putImageData(frames[shown++ % 8], 0, 0);
  setTimeout(next, 25);
})();
"""


def frames_only(browser):
    """The browser's share of a core for showing 40 ready-made canvas frames a second."""
    browser.driver.get("about:blank")
    browser.driver.execute_script(FRAMES_ONLY)
    time.sleep(2.0)
    return browser.core_shares(10.0)


def by_process(shares):
    """The shares of a core by kind of process, largest first: "renderer 8.1%, gpu-process ..."."""
    return ", ".join(f"{kind} {share:.1f}%" for kind, share in
                     sorted(shares.items(), key=lambda item: -item[1]) if share >= 0.05)


def page_size(folder):
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))


def best_fps(text):
    found = re.findall(r"best: (\d+) frames per second", text)
    return float(found[-1]) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", default="build-web")
    parser.add_argument("--native", default="build")
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    game = os.path.join(args.pages, "dovuvezuvir")
    native_play = os.path.join(args.native, "bench", "play")
    for needed in [os.path.join(game, "index.html"),
                   os.path.join(args.pages, "bench", "play", "index.html"), native_play]:
        if not os.path.exists(needed):
            raise SystemExit(f"web_bench: {needed} is missing (make web, make build)")

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=os.path.abspath(args.pages)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    browser = Browser(base)
    driver = browser.driver
    try:
        size = page_size(game)
        print("the game's page in Chromium (headless, served from 127.0.0.1)")
        print(f"  page files: {size / 1e6:.2f} MB in all ({', '.join(sorted(os.listdir(game)))})"
              f" (goal: under 5 MB, {'met' if size < 5e6 else 'MISSED'})")

        times = []
        for _ in range(args.loads):
            driver.get("about:blank")
            driver.get(base + "/dovuvezuvir/")
            browser.wait("the title screen",
                         lambda: driver.execute_script("return __veldo.titleMs") is not None)
            times.append(driver.execute_script("return __veldo.titleMs") / 1000.0)
        times.sort()
        print(f"  title screen shown {times[len(times) // 2]:.2f} s after the page started to "
              f"load (median of {len(times)} loads with an empty cache; best {times[0]:.2f} s, "
              f"worst {times[-1]:.2f} s) (goal: within 2 s, "
              f"{'met' if times[len(times) // 2] <= 2.0 else 'MISSED'})")

        canvas = driver.find_element(By.ID, "canvas")
        ActionChains(driver).move_to_element(canvas).click().perform()
        time.sleep(1.0)
        running = browser.core_share(5.0)
        browser.ctrl("h")
        time.sleep(1.0)
        halted = browser.core_share(5.0)
        print(f"  browser CPU, all its processes: {halted:.2f}% of a core while the game is "
              f"halted (goal: under 2%, {'met' if halted < 2.0 else 'MISSED'}); {running:.1f}% "
              f"while it runs")

        browser.ctrl("a")
        time.sleep(0.5)
        driver.execute_script("__veldo.keys = []")
        browser.ctrl("r")
        time.sleep(10.0)
        browser.ctrl("r")
        time.sleep(0.5)
        keys = [t for key, t in driver.execute_script("return __veldo.keys") if key == "r"]
        script = driver.execute_script("return localStorage.getItem('veldo:/dovuvezuvir/VELDO.SCR')")
        ticks = sum(int(n) for n in re.findall(r"VELDO_PERIODIC\((\d+)\)", script))
        rate = ticks / ((keys[1] - keys[0]) / 1000.0)
        print(f"  {ticks} ticks recorded in {(keys[1] - keys[0]) / 1000.0:.2f} s: {rate:.2f} a "
              f"second at 25 ms (goal: 40 +- 1, {'met' if abs(rate - 40) <= 1 else 'MISSED'})")

        # The machine's load moves both figures from one ten-second sample to the next, so the
        # desktop, the page and the frames-only page take turns, round after round, and each
        # figure is the median of its rounds.
        print(f"the game at full load (50 flies), in the page and on the desktop, in this run: "
              f"{args.rounds} rounds, each the desktop, the page and the frames-only page in turn")
        desktops, pages, frames, ratios = [], [], [], []
        for round_number in range(1, args.rounds + 1):
            desktop_game, desktop_x = desktop_full_load(args.native)
            page, page_parts = page_full_load(browser, base)
            shown, frame_parts = frames_only(browser)
            desktops.append((desktop_game, desktop_x))
            pages.append((page, page_parts))
            frames.append((shown, frame_parts))
            ratios.append(page / (desktop_game + desktop_x))
            print(f"  round {round_number}: desktop game {desktop_game:.1f}% + X server "
                  f"{desktop_x:.1f}%; page {page:.1f}% ({by_process(page_parts)}), "
                  f"{ratios[-1]:.2f} times the desktop; frames-only page {shown:.1f}%")

        def median(values):
            return sorted(values)[len(values) // 2]
        desktop_game = median([d[0] for d in desktops])
        desktop_x = median([d[1] for d in desktops])
        desktop = median([d[0] + d[1] for d in desktops])
        page, parts = sorted(pages, key=lambda item: item[0])[len(pages) // 2]
        shown, frame_parts = sorted(frames, key=lambda item: item[0])[len(frames) // 2]
        ratio = median(ratios)
        print(f"  desktop (bench/game_cpu.sh, under Xvfb), medians: the game {desktop_game:.1f}% of "
              f"a core (goal: at most 5%, {'met' if desktop_game <= 5.0 else 'MISSED'}), its X "
              f"server {desktop_x:.1f}%: {desktop:.1f}% together")
        print(f"  page: {page:.1f}% of a core, all of the browser's processes (median): "
              f"{by_process(parts)}; the median round's page is {ratio:.2f} times the desktop "
              f"(goal: at most 2, {'met' if ratio <= 2 else 'MISSED'}; rounds "
              f"{', '.join(f'{r:.2f}' for r in ratios)})")
        print(f"  of which the browser's part: a page that only shows 40 ready-made 601 x 501 "
              f"frames a second takes {shown:.1f}% (median): {by_process(frame_parts)}")

        print("the headless play loop (bench/play), the same program natively and in Chromium")
        native = subprocess.run([native_play], capture_output=True, text=True, check=True).stdout
        native_fps = best_fps(native)
        driver.get_log("browser")
        driver.get(base + "/bench/play/")
        lines = []

        def finished():
            lines.extend(entry["message"] for entry in driver.get_log("browser"))
            return best_fps("\n".join(lines)) is not None
        browser.wait("the WebAssembly benchmark", finished, 300)
        wasm_fps = best_fps("\n".join(lines))
        ratio = wasm_fps / native_fps
        print(f"  native: {native_fps:.0f} frames per second; WebAssembly in Chromium: "
              f"{wasm_fps:.0f} (best of 5 rounds of 1000 frames each)")
        print(f"  WebAssembly / native: {ratio:.2f} (goal: at least 0.33, "
              f"{'met' if ratio >= 1 / 3 else 'MISSED'})")
    finally:
        browser.close()
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
