#!/usr/bin/env python3
"""Start-up of the real launcher window: from the process start to the page's first paint,
and the launcher's resident memory once idle, with WebKit's own processes reported beside it.
Targets on this machine: under 1.0 s and under 40 MB. Run inside xvfb-run and dbus-run-session.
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

FIRST_PAINT = """
const done = arguments[0];
const read = () => {
  const paints = performance.getEntriesByType('paint');
  if (paints.length) done(performance.timeOrigin + paints[0].startTime);
  else setTimeout(read, 20);
};
read();
"""


def status_kb(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def rss_kb(pid):
    return status_kb(pid)


def children(pid):
    out = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(pid)], capture_output=True, text=True).stdout
    return [(int(p), c) for p, c in (line.split(None, 1) for line in out.strip().splitlines())]


def one_start(launcher, work, run):
    runtime = os.path.join(work, f"runtime-{run}")
    os.makedirs(runtime, mode=0o700)
    stamp = os.path.join(work, f"start-{run}")
    pid_file = os.path.join(work, f"pid-{run}")
    wrapper = os.path.join(work, f"launcher-{run}.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}'\n"
                f"date +%s.%N > '{stamp}'\n"
                f"echo $$ > '{pid_file}'\n"
                f"exec '{launcher}' \"$@\" 2>/dev/null\n")
    os.chmod(wrapper, 0o700)

    driver = w.WebDriver(w.free_port())
    process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        w.wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        painted_ms = driver.async_script(FIRST_PAINT)
        started = float(open(stamp).read())
        pid = int(open(pid_file).read())
        time.sleep(3)  # let it settle before reading memory
        own = (rss_kb(pid), status_kb(pid, "RssAnon"))
        helpers = [(c, rss_kb(p)) for p, c in children(pid)]
        return painted_ms / 1000.0 - started, own, helpers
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = []
    with tempfile.TemporaryDirectory(prefix="kelo-bench-") as work:
        try:
            for run in range(args.runs):
                seconds, own, helpers = one_start(args.launcher, work, run)
                results.append((seconds, own))
                extra = ", ".join(f"{c.strip()} {kb / 1024:.1f} MB" for c, kb in helpers)
                print(f"start {run + 1}: first paint {seconds * 1000:.0f} ms, launcher {own[0] / 1024:.1f} MB "
                      f"resident, {own[1] / 1024:.1f} MB of it private (beside it: {extra or 'none'})")
        finally:
            wm.terminate()
    paint = statistics.median(r[0] for r in results)
    memory = statistics.median(r[1][0] for r in results) / 1024
    private = statistics.median(r[1][1] for r in results) / 1024
    print(f"median: first paint {paint * 1000:.0f} ms (target < 1000 ms), launcher resident {memory:.1f} MB, "
          f"private {private:.1f} MB (target < 40 MB)")


if __name__ == "__main__":
    main()
