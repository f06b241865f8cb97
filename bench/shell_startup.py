#!/usr/bin/env python3
"""Start-up of the real launcher window against a blank WebKitGTK 4.1 window, five starts each:
the time from the process start to the first frame that holds the background art and every top-bar
icon, the page's own frame rate while idle (requestAnimationFrame over 5 s), and the idle sum of PSS of
the window's process and every WebKit process it started. Targets: complete paint under 1 s (median),
50 frames a second or more, memory at most 1.15x the blank window's.
Run inside tests/tools/xvfb-session.sh (a display and a D-Bus session of its own).
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
import window_smoke as w  # noqa: E402

# Resolves with the first frame whose rendering holds every image the selector names, decoded; a page
# without such images is complete at its first paint. `late` says the script came after that frame, so
# the time is an upper bound.
COMPLETE_PAINT = """
const [selector, wanted, done] = arguments;
const ready = () => {
  const images = [...document.querySelectorAll(selector)];
  return images.length >= wanted && images.every((i) => i.complete && i.naturalWidth > 0);
};
const late = wanted > 0 && ready();
const firstPaint = () => {
  const paints = performance.getEntriesByType('paint');
  return paints.length ? paints[0].startTime : null;
};
const frame = (now) => {
  const paint = firstPaint();
  if (paint === null || !ready()) return requestAnimationFrame(frame);
  const at = wanted > 0 ? now : paint;
  done({complete: performance.timeOrigin + at, firstPaint: performance.timeOrigin + paint, late});
};
requestAnimationFrame(frame);
"""

FRAME_RATE = """
const [seconds, done] = arguments;
let frames = 0, first = null;
const frame = (now) => {
  if (first === null) first = now;
  else frames += 1;
  if (now - first < seconds * 1000) requestAnimationFrame(frame);
  else done(frames * 1000 / (now - first));
};
requestAnimationFrame(frame);
"""

# The background picture and the five top-bar icons.
LAUNCHER_ART = ("[data-snow-ignore] > img, nav img", 7)


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
    table = [line.split(None, 2) for line in out.strip().splitlines()]
    found, frontier = [], [str(pid)]
    while frontier:
        parent = frontier.pop()
        for child, ppid, comm in table:
            if ppid == parent:
                found.append((int(child), comm.strip()))
                frontier.append(child)
    return found


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def one_start(binary, art, work, run):
    home = os.path.join(work, f"run-{run}")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    stamp = os.path.join(home, "start")
    pid_file = os.path.join(home, "pid")
    wrapper = os.path.join(home, "start.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{home}/data' XDG_CONFIG_HOME='{home}/config'\n"
                f"export XDG_CACHE_HOME='{home}/cache'\n"
                f"date +%s.%N > '{stamp}'\n"
                f"echo $$ > '{pid_file}'\n"
                f"exec '{binary}' \"$@\" 2>/dev/null\n")
    os.chmod(wrapper, 0o700)

    driver = w.WebDriver(w.free_port())
    process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        w.wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        painted = driver.async_script(COMPLETE_PAINT, art[0], art[1])
        started = float(open(stamp).read())
        pid = int(open(pid_file).read())
        time.sleep(3)  # let it settle before the idle figures
        fps = driver.async_script(FRAME_RATE, 5)
        helpers = descendants(pid)
        memory = pss_kb(pid) + sum(pss_kb(p) for p, _ in helpers)
        return {"complete": painted["complete"] / 1000.0 - started, "first": painted["firstPaint"] / 1000.0 - started,
                "late": painted["late"], "fps": fps, "pss": memory, "web": sum(pss_kb(p) for p, c in helpers
                                                                               if c.startswith("WebKitWeb"))}
    finally:
        try:
            driver.request("DELETE", f"/session/{driver.session}", timeout=10)
        except (w.Failure, OSError):
            pass
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass


def measure(name, binary, art, runs, work):
    results = []
    for run in range(runs):
        r = one_start(binary, art, os.path.join(work, name), run)
        results.append(r)
        print(f"{name} start {run + 1}: first paint {r['first'] * 1000:.0f} ms, complete paint "
              f"{r['complete'] * 1000:.0f} ms{' (upper bound)' if r['late'] else ''}, idle {r['fps']:.1f} fps, "
              f"PSS {r['pss'] / 1024:.1f} MB (web process {r['web'] / 1024:.1f} MB)", flush=True)
    return {key: statistics.median(r[key] for r in results) for key in ("first", "complete", "fps", "pss", "web")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--blank", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory(prefix="kelo-bench-") as work:
        try:
            blank = measure("blank", args.blank, ("img", 0), args.runs, work)
            launcher = measure("launcher", args.launcher, LAUNCHER_ART, args.runs, work)
        finally:
            wm.terminate()
    for name, m in (("blank", blank), ("launcher", launcher)):
        print(f"{name} median: first paint {m['first'] * 1000:.0f} ms, complete paint {m['complete'] * 1000:.0f} ms, "
              f"idle {m['fps']:.1f} fps, PSS {m['pss'] / 1024:.1f} MB (web process {m['web'] / 1024:.1f} MB)")
    print(f"complete paint {launcher['complete'] * 1000:.0f} ms (target < 1000 ms), "
          f"{launcher['complete'] / blank['complete']:.2f}x the blank window's; "
          f"idle {launcher['fps']:.1f} fps (target >= 50), {launcher['fps'] / blank['fps']:.2f}x; "
          f"PSS {launcher['pss'] / 1024:.1f} MB, {launcher['pss'] / blank['pss']:.2f}x the blank window's "
          f"(target <= 1.15x)")


if __name__ == "__main__":
    main()
