#!/usr/bin/env python3
"""Opening the skins screen in the real launcher window until its 3D player has drawn, against
the baseline of opening the screenshots screen in the same window. Target: under 300 ms.
Run inside xvfb-run and dbus-run-session:
    xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \\
        python3 bench/skins_screen.py --launcher build/release/src/shell/kelo-launcher
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
import screens_smoke as s  # noqa: E402

ROUNDS = 7


def measure(driver, open_view, back):
    skins, baseline = [], []
    for _ in range(ROUNDS):
        opened = driver.async_script(s.OPEN_SKINS_DRAWN)
        if opened["ms"] < 0:
            raise s.Failure("the 3D player stayed blank")
        skins.append(opened["ms"])
        back()
        baseline.append(open_view("screenshots"))
        back()
    first, rest = skins[0], statistics.median(skins[1:])
    base = statistics.median(baseline)
    print(f"skins screen with the 3D player drawn: first {first:.0f} ms, then median {rest:.0f} ms (target < 300 ms)")
    print(f"screenshots screen (baseline): median {base:.0f} ms; ratio {rest / base:.1f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kelo-skins-bench-")
    args.out = os.path.join(work, "shots")
    window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        s.run(args, work, measure)
    except (s.Failure, OSError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        window_manager.terminate()
        window_manager.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
