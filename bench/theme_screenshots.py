#!/usr/bin/env python3
"""Screenshots of the real launcher window in every theme, and their comparison with an earlier set.

  theme_screenshots.py shoot --launcher PATH --out DIR
      (inside tests/tools/xvfb-session.sh) the play screen, the account dialog over it and the
      settings screen, in the dark, light and OLED themes, on a day out of season (no snow, whose
      flakes differ from run to run): DIR/<theme>-<screen>.png
  theme_screenshots.py seasons --launcher PATH --out DIR
      (inside tests/tools/xvfb-session.sh) the play screen in the three themes on 16 December, on
      31 December from 23:59:57 (a second later: the seconds' digit flipping in) and on 1 January
      once both greetings are written:
      DIR/<theme>-<day>.png
  theme_screenshots.py compare BEFORE AFTER
      for every picture in both folders: the share of pixels that differ by more than 2 levels in a
      channel, and the largest difference.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
import window_smoke as w  # noqa: E402
from png_image import decode_png  # noqa: E402
from shell_startup import WELCOME_SEEN, start_driver, stop_driver  # noqa: E402

THEMES = ("dark", "light", "oled")
OUT_OF_SEASON = "2026-06-01T12:00:00"


# Each seasonal day: its name, the time the clock is set to, and the seconds to wait before the picture.
SEASONS = (("16-december", "2026-12-16T18:00:00", 3), ("31-december-235957", "2026-12-31T23:59:57", 1.2),
           ("1-january", "2027-01-01T12:00:00", 14))


def shoot(launcher, out, seasons=False):
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kelo-themes-")
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # A copy of its own, so that the data folder beside it starts empty.
        binary = os.path.join(work, "bin", os.path.basename(launcher))
        os.makedirs(os.path.dirname(binary))
        shutil.copy2(launcher, binary)
        driver, process, _, _ = start_driver(binary, os.path.join(work, "home"))
        try:
            w.wait_for("the interface", lambda: driver.script("return !!document.querySelector('[data-topbar]')"))
            driver.script(WELCOME_SEEN)
            time.sleep(1)  # local storage is written by another process
            driver.script("location.reload();")
            time.sleep(1)
            w.wait_for("the play screen", lambda: driver.script(
                "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"))
            settle = "return new Promise((r) => setTimeout(r, 1200))"
            if seasons:
                for theme in THEMES:
                    driver.script(f"document.documentElement.dataset.theme = '{theme}';")
                    for name, clock, wait in SEASONS:
                        driver.script(f"window.__KELO_CLOCK__.set('{clock}');")
                        time.sleep(wait)
                        driver.screenshot(os.path.join(out, f"{theme}-{name}.png"))
                        driver.script(f"window.__KELO_CLOCK__.set('{OUT_OF_SEASON}');")
                        driver.script(settle)
                return
            driver.script(f"window.__KELO_CLOCK__.set('{OUT_OF_SEASON}');")
            for theme in THEMES:
                driver.script(f"document.documentElement.dataset.theme = '{theme}';")
                driver.script(settle)
                driver.screenshot(os.path.join(out, f"{theme}-play.png"))
                driver.script("document.querySelector('[data-topbar=account]').click();")
                driver.script(settle)
                driver.screenshot(os.path.join(out, f"{theme}-account.png"))
                driver.script("document.querySelector('[data-topbar=account]').click();")
                driver.script("document.querySelector('[data-topbar=settings]').click();")
                w.wait_for("the settings", lambda: driver.script(
                    "return !!document.querySelector('[data-shown-view=settings] [data-view=settings]')"))
                driver.script(settle)
                driver.screenshot(os.path.join(out, f"{theme}-settings.png"))
                driver.script("document.querySelector('[data-topbar=settings]').click();")
                w.wait_for("the play screen", lambda: driver.script(
                    "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"))
        finally:
            stop_driver(driver, process)
    finally:
        wm.terminate()
        shutil.rmtree(work, ignore_errors=True)


def read_png(path):
    return decode_png(open(path, "rb").read())


def compare(before, after):
    names = sorted(set(os.listdir(before)) & set(os.listdir(after)))
    for name in (n for n in names if n.endswith(".png")):
        w1, h1, c1, a = read_png(os.path.join(before, name))
        w2, h2, c2, b = read_png(os.path.join(after, name))
        if (w1, h1) != (w2, h2):
            print(f"{name}: sizes differ ({w1}x{h1} and {w2}x{h2})")
            continue
        differing, largest = 0, 0
        for ra, rb in zip(a, b):
            for x in range(w1):
                d = max(abs(ra[x * c1 + k] - rb[x * c2 + k]) for k in range(3))
                if d > 2:
                    differing += 1
                largest = max(largest, d)
        print(f"{name}: {100.0 * differing / (w1 * h1):.3f} % of pixels differ by more than 2 levels, "
              f"largest difference {largest}")


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="action", required=True)
    s = sub.add_parser("shoot")
    s.add_argument("--launcher", required=True)
    s.add_argument("--out", required=True)
    e = sub.add_parser("seasons")
    e.add_argument("--launcher", required=True)
    e.add_argument("--out", required=True)
    c = sub.add_parser("compare")
    c.add_argument("before")
    c.add_argument("after")
    args = parser.parse_args()
    if args.action in ("shoot", "seasons"):
        shoot(args.launcher, args.out, args.action == "seasons")
    else:
        compare(args.before, args.after)


if __name__ == "__main__":
    main()
