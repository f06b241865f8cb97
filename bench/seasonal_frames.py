#!/usr/bin/env python3
"""The seasonal layers' frame rate in the real launcher window under Xvfb, with a dialog open.

A baseline date without layers, then 24 December, 31 December 23:59:50 and 1 January, set through
the page's clock seam, 10 s each with the page's own frame timing; printed with the ratio to the
baseline and the launcher's resident memory before and after each run. With --out, a screenshot of
each season (without and with the dialog) goes there. With --compare, another build of the launcher
takes turns with it (--rounds times each, in alternating order) and the ratio of each season's
median to the other build's is printed. Run inside xvfb-run and dbus-run-session.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "shell"))
import window_smoke as w  # noqa: E402

SEASONS = [
    ("baseline (15 March, no layer)", "2027-03-15T12:00:00", "baseline", 1),
    ("24 December", "2026-12-24T20:00:00", "24-december", 8),
    ("31 December 23:59:50", "2026-12-31T23:59:50", "31-december-235950", 3),
    ("1 January", "2027-01-01T12:00:00", "1-january", 13),
]
SECONDS = 10


def page_steps():
    """The in-page steps shared with the Chromium driver (bench/seasonal_page.js)."""
    source = open(os.path.join(here, "seasonal_page.js")).read()
    steps = {}
    for name in ("PREPARE", "MEASURE", "FLOOR"):
        start = source.index(f"const {name} = `") + len(f"const {name} = `")
        steps[name] = source[start:source.index("`;", start)]
    return steps


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def run(args, work, launcher, label="webkitgtk"):
    """One window of `launcher` through the seasons; returns each season's frame rate."""
    steps = page_steps()
    rates = {}
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    pid_file = os.path.join(work, "pid")
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data' XDG_CONFIG_HOME='{work}/config'\n"
                "export ASAN_OPTIONS=detect_leaks=0\n"
                f"echo $$ > '{pid_file}'\n"
                f"exec '{launcher}' \"$@\" 2>>'{work}/launcher.log'\n")
    os.chmod(wrapper, 0o700)

    driver = w.WebDriver(w.free_port())
    process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        w.wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        driver.request("POST", driver.s("/timeouts"), {"script": (SECONDS + 30) * 1000})
        w.wait_for("the dashboard", lambda: driver.script("return !!document.querySelector('[data-view=\"dashboard\"]')"))
        pid = int(open(pid_file).read())
        baseline = None
        worst = None
        memory = []
        for name, clock, shot, settle in SEASONS:
            driver.script(steps["PREPARE"], clock, False)
            time.sleep(settle)
            if args.out:
                driver.screenshot(os.path.join(args.out, f"season-{shot}.png"))
            driver.script(steps["PREPARE"], clock, True)
            time.sleep(1)
            layers = driver.script("return [...document.querySelectorAll('[data-seasonal-layer]')]"
                                   ".map((e) => e.dataset.seasonalLayer)")
            before = rss_kb(pid)
            result = json.loads(driver.async_script(steps["MEASURE"], SECONDS))
            after = rss_kb(pid)
            if args.out:
                driver.screenshot(os.path.join(args.out, f"season-{shot}-dialog.png"))
            driver.script(steps["PREPARE"], clock, False)
            baseline = baseline or result["fps"]
            worst = result if worst is None or result["fps"] < worst["fps"] else worst
            memory.append(after - before)
            rates[name] = result["fps"]
            print(f"{label} {name}: {result['fps']:.1f} frames/s over {SECONDS} s (p95 frame {result['p95']:.1f} ms, "
                  f"longest {result['longest']:.1f} ms; layers {', '.join(layers) or 'none'}; "
                  f"{result['fps'] / baseline:.2f} of the baseline); launcher resident {before / 1024:.1f} MB before, "
                  f"{after / 1024:.1f} MB after", flush=True)
        driver.script(steps["PREPARE"], SEASONS[0][1], True)
        time.sleep(1)
        floor = json.loads(driver.async_script(steps["FLOOR"], SECONDS))
        print(f"{label} reference, one full-window canvas drawing a single square a frame: {floor['fps']:.1f} frames/s "
              f"({floor['fps'] / baseline:.2f} of the baseline)", flush=True)
        print(f"summary: real window {worst['fps']:.1f} frames/s in the slowest season ({worst['fps'] / baseline:.2f} of "
              f"the baseline, target 60), a bare redrawn canvas {floor['fps']:.1f}; launcher resident memory change "
              f"per 10 s run {', '.join(f'{kb / 1024:+.1f} MB' for kb in memory)}", flush=True)
        return rates
    finally:
        if args.out and os.path.exists(os.path.join(work, "launcher.log")):
            shutil.copy(os.path.join(work, "launcher.log"), os.path.join(args.out, "launcher.log"))
        try:
            driver.request("DELETE", f"/session/{driver.session}", timeout=10)
        except (w.Failure, OSError):
            pass
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", help="folder for the screenshots")
    parser.add_argument("--compare", help="another build of the launcher, measured by turns with it")
    parser.add_argument("--rounds", type=int, default=1, help="with --compare: windows of each build")
    args = parser.parse_args()
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not args.compare:
            with tempfile.TemporaryDirectory(prefix="kelo-season-") as work:
                run(args, work, args.launcher)
            return
        builds = {"launcher": args.launcher, "compared": args.compare}
        rates = {name: [] for name in builds}
        for turn in range(args.rounds):
            for name in (("launcher", "compared") if turn % 2 == 0 else ("compared", "launcher")):
                with tempfile.TemporaryDirectory(prefix="kelo-season-") as work:
                    rates[name].append(run(args, work, builds[name], f"{name} round {turn + 1}"))
        for season, *_ in SEASONS:
            mine = statistics.median(r[season] for r in rates["launcher"])
            theirs = statistics.median(r[season] for r in rates["compared"])
            print(f"{season}: launcher {mine:.1f} frames/s, compared build {theirs:.1f} (medians of {args.rounds}); "
                  f"{mine / theirs:.2f}x")
    finally:
        wm.terminate()


if __name__ == "__main__":
    main()
