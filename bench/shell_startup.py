#!/usr/bin/env python3
"""Start-up of the real launcher window against a blank WebKitGTK 4.1 window, five starts each:
the time from the process start to the first frame that holds the background art and every top-bar
icon, the page's own frame rate (requestAnimationFrame over 5 s) while idle and while the view
changes, and the idle sum of PSS of the window's process and every WebKit process it started.
Targets: complete paint (median) within 1.2x the blank window's first paint, 50 frames a second or
more, memory at most 1.15x the blank window's. A second blank window paints on the processor, as
the launcher does without a GPU, and its one view-sized panel leaves and comes in as the launcher's
view does: what a view change costs the engine itself. The starts of the four kinds take turns.
Each program runs from a copy in a fresh folder, so its data folder (kept beside the executable) is
new; one start before the measured ones passes the first-run welcome, as a returning player has.
The launcher's first start is measured too: five more starts, each from a copy of its own with an
empty data folder, where the welcome shows; its complete paint also waits for the welcome's pictures.
With --compare, another build of the launcher has returning starts of its own among the turns (before
or after the launcher's, alternately), and the launcher's figures are also given as ratios to its.
Run inside tests/tools/xvfb-session.sh (a display and a D-Bus session of its own).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
import window_smoke as w  # noqa: E402

# Resolves with the first frame whose rendering holds every image the selector names, loaded, the
# element the second selector names (the background, marked painted once its pictures are decoded)
# and the text in its web fonts (none loading); a page without images or mark is complete at its
# first paint. When a frame is ready before the first paint has been reported, that paint is the
# complete one, unless the paint's layout then asked for a font. `late` says the script came after
# that frame, so the time is an upper bound.
COMPLETE_PAINT = """
const [selector, wanted, painted, done] = arguments;
const ready = () => {
  const images = [...document.querySelectorAll(selector)];
  return images.length >= wanted && images.every((i) => i.complete && i.naturalWidth > 0) &&
    (!painted || document.querySelector(painted) !== null) && document.fonts.status === 'loaded';
};
const late = (wanted > 0 || painted) && ready();
const firstPaint = () => {
  const paints = performance.getEntriesByType('paint');
  return paints.length ? paints[0].startTime : null;
};
let readyAt = null;
const frame = (now) => {
  if (!ready()) readyAt = null;
  else if (readyAt === null) readyAt = now;
  const paint = firstPaint();
  if (paint === null || readyAt === null) return requestAnimationFrame(frame);
  const at = wanted > 0 || painted ? Math.max(readyAt, paint) : paint;
  const origin = performance.timeOrigin;
  const [nav] = performance.getEntriesByType('navigation');
  const mark = (name) => {
    const [entry] = performance.getEntriesByName(name, 'mark');
    return entry ? origin + entry.startTime : null;
  };
  done({complete: origin + at, firstPaint: origin + paint, late, origin,
        document: nav ? origin + nav.responseEnd : null,
        scripts: nav ? origin + nav.domContentLoadedEventStart : null,
        scriptRun: mark('kelo-script-run'), rendered: mark('kelo-first-render'),
        background: mark('kelo-background-painted')});
};
requestAnimationFrame(frame);
"""

# Frames per second over `seconds`; with `change`, a function run every 400 ms changes the view.
FRAME_RATE = """
const [seconds, change, done] = arguments;
const step = change ? new Function(change) : null;
let frames = 0, first = null, turns = 0;
const frame = (now) => {
  if (first === null) first = now;
  else frames += 1;
  if (step && now - first >= turns * 400) step(turns++);
  if (now - first < seconds * 1000) requestAnimationFrame(frame);
  else done(frames * 1000 / (now - first));
};
requestAnimationFrame(frame);
"""

# The launcher's view changes: each top-bar button opens its screen, the next press of the same
# button goes back to the play screen.
LAUNCHER_VIEWS = ("const buttons = [...document.querySelectorAll('nav button')].slice(0, 4);"
                  "buttons[Math.floor(arguments[0] / 2) % buttons.length]?.click();")
# The blank window's: its one word changes.
BLANK_VIEWS = "document.body.textContent = 'blank ' + arguments[0];"
# What the view change itself costs the engine: over a window-sized picture painted once, one
# panel as large as the launcher's play screen at 1280x800 (1152x400) leaves and comes in as the
# launcher's view does (out 12 px up in 0.18 s, in from 18 px down in 0.35 s).
FADING_VIEWS = """
let view = document.getElementById('view');
if (!view) {
  document.body.style.cssText = 'margin:0;height:100vh;overflow:hidden;background:#0a0b0f';
  const picture = document.createElement('canvas');
  picture.style.cssText = 'position:absolute;inset:0;width:100%;height:100%';
  picture.width = innerWidth;
  picture.height = innerHeight;
  const ctx = picture.getContext('2d');
  const shade = ctx.createLinearGradient(0, 0, innerWidth, innerHeight);
  shade.addColorStop(0, '#233047');
  shade.addColorStop(1, '#6b3d22');
  ctx.fillStyle = shade;
  ctx.fillRect(0, 0, innerWidth, innerHeight);
  view = document.createElement('div');
  view.id = 'view';
  view.style.cssText = 'position:absolute;left:calc(50% - 576px);top:72px;width:1152px;height:400px;' +
    'border-radius:16px;background:rgba(24,26,33,.78);color:#e6e8ee;font:15px sans-serif;padding:24px;' +
    'box-sizing:border-box';
  view.innerHTML = Array.from({length: 14}, (_, i) => `<p>Line ${i + 1} of the view's text</p>`).join('');
  document.body.replaceChildren(picture, view);
}
view.animate([{opacity: 1, transform: 'none'}, {opacity: 0, transform: 'translateY(-12px)'}],
             {duration: 180, easing: 'cubic-bezier(0.42, 0, 1, 1)'}).finished.then(() =>
  view.animate([{opacity: 0, transform: 'translateY(18px)'}, {opacity: 1, transform: 'none'}],
               {duration: 350, easing: 'cubic-bezier(0, 0, 0.58, 1)'}));
"""

# The logo, the five top-bar icons, and the background, marked once its picture and character are
# decoded and shown.
LAUNCHER = {"art": ("[data-snow-ignore] > img, nav img", 6, "[data-window-background][data-painted]"),
            "views": LAUNCHER_VIEWS}
BLANK = {"art": ("img", 0, ""), "views": BLANK_VIEWS}
# The blank window painting on the processor, as the launcher does without a GPU, its view fading.
BLANK_FADING = {"art": ("img", 0, ""), "views": FADING_VIEWS, "args": ["--software"]}
# A first start: the same art and the welcome's ten flags over it.
LAUNCHER_WELCOME = {"art": ("[data-snow-ignore] > img, nav img, [data-onboarding] img", 16,
                            "[data-window-background][data-painted]"),
                    "views": LAUNCHER_VIEWS}

# Marks the first-run welcome as seen; the next start is a returning player's.
WELCOME_SEEN = "localStorage.setItem('hasCompletedOnboarding', 'true');"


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


def start_driver(binary, home, args=()):
    """The WebDriver and a session on `binary` started under a fresh XDG home; returns the driver,
    its process and the files where the wrapper notes the start time and the program's pid."""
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
    w.wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
    driver.start(wrapper, ["--automation", *args])
    return driver, process, stamp, pid_file


def stop_driver(driver, process):
    try:
        driver.request("DELETE", f"/session/{driver.session}", timeout=10)
    except (w.Failure, OSError):
        pass
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        pass


def first_start(binary, program, home):
    """A start that is not measured: the program's data folder comes into being and the welcome is
    marked as seen."""
    driver, process, _, _ = start_driver(binary, home, program.get("args", ()))
    try:
        driver.async_script(COMPLETE_PAINT, *program["art"])
        driver.script(f"try {{ {WELCOME_SEEN} }} catch (e) {{}}")
        time.sleep(1)  # local storage is written by another process
    finally:
        stop_driver(driver, process)


def one_start(binary, program, home, date):
    driver, process, stamp, pid_file = start_driver(binary, home, program.get("args", ()))
    try:
        painted = driver.async_script(COMPLETE_PAINT, *program["art"])
        if date:
            driver.script("window.__KELO_CLOCK__?.set(arguments[0]);", date)
        started = float(open(stamp).read())
        pid = int(open(pid_file).read())
        time.sleep(3)  # let it settle before the idle figures
        idle = driver.async_script(FRAME_RATE, 5, None)
        helpers = descendants(pid)
        memory = pss_kb(pid) + sum(pss_kb(p) for p, _ in helpers)
        web = sum(pss_kb(p) for p, c in helpers if c.startswith("WebKitWeb"))
        changing = driver.async_script(FRAME_RATE, 5, program["views"])
        at = lambda ms: ms / 1000.0 - started if ms is not None else float("nan")  # noqa: E731
        return {"complete": at(painted["complete"]), "first": at(painted["firstPaint"]),
                "origin": at(painted["origin"]), "document": at(painted["document"]),
                "scripts": at(painted["scripts"]), "script_run": at(painted["scriptRun"]),
                "rendered": at(painted["rendered"]), "background": at(painted["background"]),
                "late": painted["late"], "fps": idle, "changing": changing, "pss": memory, "web": web}
    finally:
        stop_driver(driver, process)


# The stages of a start, in seconds after the process start: the page's navigation begins, its
# document has arrived, its script starts to run, its first render is done, its module scripts have
# run, the first paint, the background painted (a page loaded from text, as the blank window's, has
# none but the navigation and the first paint).
STAGES = (("origin", "navigation"), ("document", "document"), ("script_run", "script starts"),
          ("rendered", "first render"), ("scripts", "scripts run"), ("first", "first paint"),
          ("background", "background painted"))


def stages(r):
    return ", ".join(f"{label} {r[key] * 1000:.0f}" for key, label in STAGES)


def report(name, run, r):
    print(f"{name} start {run + 1}: first paint {r['first'] * 1000:.0f} ms, complete paint "
          f"{r['complete'] * 1000:.0f} ms{' (upper bound)' if r['late'] else ''}, idle {r['fps']:.1f} fps, "
          f"{r['changing']:.1f} fps while the view changes, "
          f"PSS {r['pss'] / 1024:.1f} MB (web process {r['web'] / 1024:.1f} MB); "
          f"ms: {stages(r)}", flush=True)


def medians(results):
    keys = ("first", "complete", "fps", "changing", "pss", "web") + tuple(k for k, _ in STAGES)
    return {key: statistics.median(r[key] for r in results) for key in keys}


def private_copy(binary, folder):
    """A copy of its own, so that the data folder beside it starts empty."""
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(binary))
    shutil.copy2(binary, copy)
    return copy


def returning(name, binary, program, work):
    """A copy whose welcome has been passed once: each later start is a returning player's."""
    folder = os.path.join(work, name)
    copy = private_copy(binary, folder)
    first_start(copy, program, os.path.join(folder, "first"))
    return copy


def first_copy(name, binary, work, run):
    """A copy with an empty data folder and an empty web profile: the first-run welcome shows."""
    return private_copy(binary, os.path.join(work, f"{name}-{run}"))


def fill_instances(copy, count):
    """`count` small files under the data folder's `instances`, as four instances' worlds, configs
    and mods hold them, among them temporary files of the launcher's form that are not its own."""
    instances = os.path.join(os.path.dirname(copy), ".kelo", "instances")
    for n in range(count):
        root = os.path.join(instances, f"pack-{n % 4}")
        kind = n % 10
        if kind < 8:
            folder = os.path.join(root, "saves", f"world-{n // 40000}", "region", str(n // 1000))
            name = f"r.{n}.mca" if kind else f"r.{n}.mca.{n:016x}.tmp"
        elif kind == 8:
            folder, name = os.path.join(root, "config", str(n // 1000)), f"mod-{n}.toml"
        else:
            folder, name = os.path.join(root, "mods"), f"mod-{n}.jar"
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")


def measure_instance_files(args):
    """The returning start with `--instance-files` files under `instances` against the one with none,
    taking turns: nothing at start-up walks them before the window is painted."""
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    name = f"launcher with {args.instance_files} instance files"
    with tempfile.TemporaryDirectory(prefix="kelo-bench-") as work:
        try:
            empty_copy = returning("launcher", args.launcher, LAUNCHER, work)
            filled_copy = returning("filled", args.launcher, LAUNCHER, work)
            fill_instances(filled_copy, args.instance_files)
            results = {"launcher": [], name: []}
            for run in range(args.runs):
                for key, copy in (("launcher", empty_copy), (name, filled_copy)):
                    results[key].append(one_start(copy, LAUNCHER, os.path.join(os.path.dirname(copy), f"run-{run}"),
                                                  args.date))
                    report(key, run, results[key][-1])
            empty, filled = medians(results["launcher"]), medians(results[name])
        finally:
            wm.terminate()
    print(f"{name}: complete paint {filled['complete'] * 1000:.0f} ms, first paint {filled['first'] * 1000:.0f} ms; "
          f"without them {empty['complete'] * 1000:.0f} ms and {empty['first'] * 1000:.0f} ms; "
          f"complete paint {filled['complete'] / empty['complete']:.2f}x")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--blank", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--date", help="the day the page's clock shows once painted (2027-03-15T12:00:00: "
                                       "no seasonal layer); by default the machine's")
    parser.add_argument("--compare", help="another build of the launcher, whose returning starts take turns with the "
                                          "others'; its figures and the launcher's ratios to them are printed too")
    parser.add_argument("--instance-files", type=int, default=0,
                        help="instead: the launcher's returning start with this many files under instances/ "
                             "against the same start with none")
    args = parser.parse_args()
    if args.instance_files:
        return measure_instance_files(args)

    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory(prefix="kelo-bench-") as work:
        try:
            # The kinds of start take turns, so a load on the machine falls on each alike.
            blank_copy = returning("blank", args.blank, BLANK, work)
            fading_copy = returning("blank fading", args.blank, BLANK_FADING, work)
            launcher_copy = returning("launcher", args.launcher, LAUNCHER, work)
            compare_copy = returning("compared", args.compare, LAUNCHER, work) if args.compare else None
            results = {"blank": [], "blank fading": [], "launcher": [], "launcher first": [], "compared": []}
            for run in range(args.runs):
                starts = (("blank", blank_copy, BLANK, f"run-{run}"),
                          ("blank fading", fading_copy, BLANK_FADING, f"run-{run}"),
                          ("launcher", launcher_copy, LAUNCHER, f"run-{run}"),
                          ("launcher first", first_copy("launcher first", args.launcher, work, run), LAUNCHER_WELCOME,
                           "home"))
                if compare_copy:
                    # The compared build's start comes before or after the launcher's by turns.
                    compared = ("compared", compare_copy, LAUNCHER, f"run-{run}")
                    starts = (starts[:2] + ((compared, starts[2]) if run % 2 else (starts[2], compared)) +
                              starts[3:])
                for name, copy, program, home in starts:
                    results[name].append(one_start(copy, program, os.path.join(os.path.dirname(copy), home),
                                                   args.date))
                    report(name, run, results[name][-1])
            blank, fading, launcher, welcome = (medians(results[k])
                                                for k in ("blank", "blank fading", "launcher", "launcher first"))
            compared = medians(results["compared"]) if compare_copy else None
        finally:
            wm.terminate()
    if compared:
        m = compared
        print(f"compared build median: first paint {m['first'] * 1000:.0f} ms, complete paint "
              f"{m['complete'] * 1000:.0f} ms, idle {m['fps']:.1f} fps, {m['changing']:.1f} fps while the view changes, "
              f"PSS {m['pss'] / 1024:.1f} MB; the launcher against it: complete paint "
              f"{launcher['complete'] / m['complete']:.2f}x, idle {launcher['fps'] / m['fps']:.2f}x, while the view "
              f"changes {launcher['changing'] / m['changing']:.2f}x, PSS {launcher['pss'] / m['pss']:.2f}x; against the "
              f"blank window: idle {m['fps'] / blank['fps']:.2f}x, while the view changes "
              f"{m['changing'] / blank['changing']:.2f}x")
    for name, m in (("blank", blank), ("blank painting on the processor, its view fading", fading),
                    ("launcher", launcher), ("launcher first start", welcome)):
        print(f"{name} median: first paint {m['first'] * 1000:.0f} ms, complete paint {m['complete'] * 1000:.0f} ms, "
              f"idle {m['fps']:.1f} fps, {m['changing']:.1f} fps while the view changes, "
              f"PSS {m['pss'] / 1024:.1f} MB (web process {m['web'] / 1024:.1f} MB); ms: {stages(m)}")
    floor = blank["first"]
    print(f"blank window's first paint {floor * 1000:.0f} ms; returning start: complete paint "
          f"{launcher['complete'] * 1000:.0f} ms, {launcher['complete'] / floor:.2f}x the blank window's first paint "
          f"(target <= 1.2x), first paint {launcher['first'] / floor:.2f}x; first start with the welcome: complete "
          f"paint {welcome['complete'] * 1000:.0f} ms, {welcome['complete'] / floor:.2f}x (target <= 1.2x), first "
          f"paint {welcome['first'] / floor:.2f}x; idle {launcher['fps']:.1f} fps and {launcher['changing']:.1f} fps "
          f"while the view changes (target >= 50), {launcher['fps'] / blank['fps']:.2f}x and "
          f"{launcher['changing'] / blank['changing']:.2f}x the blank window's (while the view changes "
          f"{launcher['changing'] / fading['changing']:.2f}x the blank window's painting on the processor with "
          f"a view that fades as the launcher's, {fading['changing']:.1f} fps); PSS {launcher['pss'] / 1024:.1f} MB, "
          f"{launcher['pss'] / blank['pss']:.2f}x the blank window's, first start {welcome['pss'] / blank['pss']:.2f}x "
          f"(target <= 1.15x)")


if __name__ == "__main__":
    main()
