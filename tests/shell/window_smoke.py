#!/usr/bin/env python3
"""The real launcher window under Xvfb, driven through WebKitWebDriver.

Run inside xvfb-run and dbus-run-session. Checks that the window comes up with the page,
that a command makes the round trip, that the bridge refuses a sandboxed frame and refused
shell commands, that events reach the page as data, the page's policy, that the window does
not navigate away, that closing hides the window, that a second start and the tray's left
click bring it back, its restored size, resizing from its edge and moving on request, and
that the tray's quit and SIGTERM end the program with exit code 0. Screenshots go to --out.
"""
import argparse
import base64
import contextlib
import json
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

STEP_TIMEOUT = 60.0


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, timeout=STEP_TIMEOUT, interval=0.2):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = check()
            if last:
                return last
        except (OSError, Failure, urllib.error.URLError) as error:
            last = error
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what} (last: {last!r})")


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=STEP_TIMEOUT):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise Failure(f"{method} {path} {body!r}: {error.code} {error.read()[:400]!r}")

    def start(self, binary, args):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        self.session = self.request("POST", "/session", caps)["sessionId"]

    def s(self, path):
        return f"/session/{self.session}{path}"

    def script(self, source, *args):
        return self.request("POST", self.s("/execute/sync"), {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.request("POST", self.s("/execute/async"), {"script": source, "args": list(args)})

    def title(self):
        return self.request("GET", self.s("/title"))

    def screenshot(self, path):
        # Painting without a GPU, the engine takes a screenshot at its next paint, and a page that
        # holds still paints none: a change too faint to show keeps it painting meanwhile.
        self.script(KEEP_PAINTING)
        png = base64.b64decode(self.request("GET", self.s("/screenshot")))
        with open(path, "wb") as out:
            out.write(png)


# Repaints the page for about a second with an outline of one alpha step in a thousand.
KEEP_PAINTING = """
let frames = 0;
const paint = () => {
  document.documentElement.style.outline = `1px solid rgba(0, 0, 0, ${frames % 2 ? 0.001 : 0.002})`;
  if (++frames < 60) requestAnimationFrame(paint);
  else document.documentElement.style.outline = '';
};
requestAnimationFrame(paint);
"""

CALL = """
const [command, args, done] = arguments;
fetch('ipc://localhost/' + encodeURIComponent(command),
      {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
  .then(async (r) => done({status: r.status, answer: await r.json()}))
  .catch((e) => done({status: 0, answer: String(e)}));
"""

FRAME_VIOLATION = """
const [url, done] = arguments;
document.addEventListener('securitypolicyviolation',
  (e) => { frame.remove(); done(e.violatedDirective + ' ' + e.blockedURI); }, {once: true});
const frame = document.createElement('iframe');
frame.src = url;
document.body.appendChild(frame);
"""

FETCH = """
const [url, done] = arguments;
fetch(url).then(() => done('answered'), (e) => done(String(e)));
"""

SANDBOXED_FRAME_CALL = """
const done = arguments[0];
const frame = document.createElement('iframe');
frame.setAttribute('sandbox', 'allow-scripts');
frame.srcdoc = `<script>
  fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: '{}'})
    .then(async (r) => parent.postMessage('answered ' + r.status + ' ' + await r.text(), '*'))
    .catch((e) => parent.postMessage('failed ' + e, '*'));
<\\/script>`;
window.addEventListener('message', (m) => { frame.remove(); done(String(m.data)); }, {once: true});
document.body.appendChild(frame);
"""


def gdbus(*args):
    done = subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise Failure(f"gdbus {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def xdotool(*args):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)}: {done.stderr.strip()}")


def tray_bus_name():
    names = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                  "--method", "org.freedesktop.DBus.ListNames")
    for part in names.replace("(", "").replace(")", "").replace("[", "").replace("]", "").split(","):
        name = part.strip().strip("'")
        if name.startswith("org.kde.StatusNotifierItem-"):
            return name
    return None


class PageServer:
    def __init__(self, server):
        self.server = server
        self.requests = 0
        self.url = f"http://127.0.0.1:{server.server_address[1]}/"

    def shutdown(self):
        self.server.shutdown()
        self.server.server_close()


def start_page_server(work):
    import http.server
    import threading

    holder = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = b"<!doctype html><title>Elsewhere</title>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            holder["page"].requests += 1

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    page = PageServer(server)
    holder["page"] = page
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return page


def wrapper_env_launcher(launcher, runtime, work):
    """A start of the launcher in the same user session as the first one."""
    path = os.path.join(work, "second.sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data' XDG_CONFIG_HOME='{work}/config'\n"
                "export ASAN_OPTIONS=detect_leaks=0\n"
                f"exec '{launcher}' \"$@\"\n")
    os.chmod(path, stat.S_IRWXU)
    return path


def run(args, work):
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    exit_file = os.path.join(work, "exit-code")
    log_file = os.path.join(work, "launcher.log")
    pid_file = os.path.join(work, "launcher.pid")

    # The driver starts this wrapper, which keeps the launcher's exit code and output.
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data' XDG_CONFIG_HOME='{work}/config'\n"
                "export ASAN_OPTIONS=detect_leaks=0\n"
                f"'{args.launcher}' \"$@\" 2>>'{log_file}' &\n"
                "child=$!\n"
                f"echo $child > '{pid_file}'\n"
                "trap 'kill $child' TERM INT\n"
                "wait $child\n"
                f"echo $? > '{exit_file}'\n")
    os.chmod(wrapper, stat.S_IRWXU)

    driver = WebDriver(free_port())
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
    try:
        wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])

        wait_for("the page title", lambda: driver.title() == "Kelo | Launcher")
        wait_for("the interface in its root element",
                 lambda: driver.script("return document.getElementById('root').childElementCount > 0"))
        version = driver.async_script(CALL, "plugin:app|version", {})
        if version["answer"] != {"ok": True, "value": args.version}:
            raise Failure(f"plugin:app|version answered {version}")
        driver.screenshot(os.path.join(out, "window-up.png"))

        # The process keeps its own name: ps, top and pkill show it as the launcher.
        with open(f"/proc/{open(pid_file).read().strip()}/comm") as comm:
            name = comm.read().strip()
        if name != os.path.basename(args.launcher)[:15]:
            raise Failure(f"the launcher's process is named {name!r}")

        # A reader that goes away (a game's pipe, a dropped stream) must not end the launcher.
        with open(f"/proc/{open(pid_file).read().strip()}/status") as status:
            ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
        if not ignored & (1 << (signal.SIGPIPE - 1)):
            raise Failure("the launcher does not ignore SIGPIPE")

        settings = driver.async_script(CALL, "get_launcher_state", {})
        if settings["answer"].get("ok") is not True or not isinstance(settings["answer"].get("value"), dict):
            raise Failure(f"get_launcher_state answered {settings}")
        missing = driver.async_script(CALL, "no_such_command", {})
        if missing["answer"] != {"ok": False, "error": "Command no_such_command not found"}:
            raise Failure(f"an unknown command answered {missing}")
        answered = driver.async_script(CALL, "plugin:app|name", {})
        if answered["answer"] != {"ok": True, "value": "Kelo Launcher"}:
            raise Failure(f"plugin:app|name answered {answered}")
        for command in ("plugin:process|exit", "plugin:window|set_title", "plugin:deep-link|get_current"):
            refused = driver.async_script(CALL, command, {})
            if refused["answer"] != {"ok": False, "error": f"{command} not allowed"}:
                raise Failure(f"{command} was not refused: {refused}")

        # An event reaches the page's receiver as data, whatever its text holds.
        driver.script("window.__KELO_IPC__ = Object.assign(window.__KELO_IPC__ || {}, {"
                      "emit: (event, payload) => (window.__smokeEvents = window.__smokeEvents || [])"
                      ".push([event, payload])})")
        listened = driver.async_script(CALL, "plugin:event|listen", {"event": "smoke-event"})
        tricky = {"line": "</script><script>window.__injected = 1</script>'\"`${x}`\u2028"}
        driver.async_script(CALL, "plugin:event|emit", {"event": "smoke-event", "payload": tricky})
        driver.async_script(CALL, "plugin:event|emit", {"event": "unheard-event", "payload": 1})
        events = wait_for("the event in the page", lambda: driver.script("return window.__smokeEvents"))
        if events != [["smoke-event", json.dumps(tricky, separators=(",", ":"), ensure_ascii=False)]] \
                or driver.script("return window.__injected") is not None:
            raise Failure(f"the page received {events}")
        driver.async_script(CALL, "plugin:event|unlisten", {"event": "smoke-event",
                                                           "eventId": listened["answer"]["value"]})

        # The page's policy: no plain-http frame; requests to the local machine over http.
        local = start_page_server(work)
        violation = driver.async_script(FRAME_VIOLATION, local.url)
        if not violation.startswith("frame-src") or local.requests != 0:
            raise Failure(f"the page's policy let a plain-http frame load: {violation}")
        driver.async_script(FETCH, local.url.replace("127.0.0.1", "localhost"))
        wait_for("a request to the local machine", lambda: local.requests == 1)
        local.shutdown()

        framed = driver.async_script(SANDBOXED_FRAME_CALL)
        if args.version in framed:
            raise Failure(f"a sandboxed frame got an answer: {framed}")
        wait_for("the refusal in the launcher's log",
                 lambda: "[SECURITY] Refused a command from origin null" in open(log_file).read())

        # Leaving the application's pages is refused; the page stays.
        driver.script("window.__stays = true")
        elsewhere = start_page_server(work)
        driver.script("location.href = arguments[0]", elsewhere.url)
        wait_for("the navigation's request", lambda: elsewhere.requests > 0)
        driver.async_script(CALL, "plugin:app|version", {})
        if driver.title() != "Kelo | Launcher" or driver.script("return window.__stays") is not True:
            raise Failure("the window navigated away from the launcher's page")
        elsewhere.shutdown()

        visible = "return document.visibilityState"
        driver.async_script(CALL, "plugin:window|close", {})
        wait_for("the window to hide", lambda: driver.script(visible) == "hidden")

        # A second start hands over and ends; the running window comes back.
        second = subprocess.run([wrapper_env_launcher(args.launcher, runtime, work), "kelo-launcher://x"],
                                timeout=STEP_TIMEOUT)
        if second.returncode != 0:
            raise Failure(f"the second start ended with {second.returncode}")
        wait_for("the window to come back on a second start", lambda: driver.script(visible) == "visible")

        driver.async_script(CALL, "plugin:window|close", {})
        wait_for("the window to hide again", lambda: driver.script(visible) == "hidden")

        name = wait_for("the tray item on the bus", tray_bus_name)
        gdbus("--dest", name, "--object-path", "/StatusNotifierItem",
              "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
        wait_for("the window to come back", lambda: driver.script(visible) == "visible")
        driver.screenshot(os.path.join(out, "window-restored.png"))

        # Restored from maximized: 1024 x 600, centred on the 1280 x 800 screen.
        driver.async_script(CALL, "plugin:window|toggle_maximize", {})
        rect = wait_for("the restored size", lambda: (lambda r: r if r["width"] == 1024 else None)(
            driver.request("GET", driver.s("/window/rect"))))
        if (rect["width"], rect["height"], rect["x"], rect["y"]) != (1024, 600, 128, 100):
            raise Failure(f"restored window at {rect}")

        # The undecorated window: the shell resizes it from its border, and moves it when
        # the page asks on a button press.
        window_rect = lambda: driver.request("GET", driver.s("/window/rect"))
        resized = lambda: (lambda r: r if r["width"] > 1024 else None)(window_rect())
        # Synthetic input has no acknowledgement: on a loaded machine the press can reach the
        # window before it has taken the pointer's motion over its border, and the drag never
        # starts. Settle before each step, and repeat the whole gesture if nothing resized.
        rect = None
        for attempt in range(3):
            xdotool("mousemove", "--sync", "1150", "400")
            time.sleep(0.5)
            xdotool("mousedown", "1")
            time.sleep(0.5)
            xdotool("mousemove", "--sync", "1200", "410")
            xdotool("mousemove", "--sync", "1250", "420")
            time.sleep(0.3)
            xdotool("mouseup", "1")
            try:
                rect = wait_for("the window resized from its edge", resized, timeout=10)
                break
            except Failure:
                if attempt == 2:
                    raise
        if rect["x"] != 128 or rect["height"] != 600:
            raise Failure(f"resizing from the right edge gave {rect}")

        driver.script("window.__dragAsked = false; document.addEventListener('mousedown', () => fetch("
                      "'ipc://localhost/' + encodeURIComponent('plugin:window|start_dragging'), "
                      "{method: 'POST', body: '{}'}).then(() => { window.__dragAsked = true; }), {once: true})")
        xdotool("mousemove", "600", "300", "mousedown", "1")
        wait_for("the drag request", lambda: driver.script("return window.__dragAsked"))
        xdotool("mousemove", "560", "260")
        xdotool("mousemove", "540", "240", "mouseup", "1")
        moved = wait_for("the window moved", lambda: (lambda r: r if r["x"] != 128 else None)(window_rect()))
        if (moved["x"], moved["y"]) != (68, 40):
            raise Failure(f"dragging moved the window to {moved}")

        layout = gdbus("--dest", name, "--object-path", "/MenuBar",
                       "--method", "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []")
        if "'Mostrar'" not in layout or "'Salir'" not in layout:
            raise Failure(f"unexpected tray menu: {layout}")
        gdbus("--dest", name, "--object-path", "/MenuBar",
              "--method", "com.canonical.dbusmenu.Event", "2", "clicked", "<int32 0>", "0")
        code = wait_for("the launcher to end", lambda: os.path.exists(exit_file) and open(exit_file).read().strip())
        if code != "0":
            raise Failure(f"the launcher ended with {code}")

        # SIGTERM takes the tray quit's way out: exit code 0, at once.
        again = subprocess.Popen([wrapper_env_launcher(args.launcher, runtime, work)], stderr=subprocess.DEVNULL)
        try:
            wait_for("the tray item of a new start", tray_bus_name)
            again.send_signal(signal.SIGTERM)
            code = again.wait(timeout=10)
        finally:
            if again.poll() is None:
                again.kill()
                again.wait()
        if code != 0:
            raise Failure(f"the launcher ended with {code} on SIGTERM")
    finally:
        try:
            if driver.session:
                driver.request("DELETE", f"/session/{driver.session}", timeout=10)
        except (Failure, OSError):
            pass
        try:
            os.killpg(driver_process.pid, signal.SIGTERM)
            driver_process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(driver_process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if os.path.exists(log_file):
            shutil.copy(log_file, os.path.join(out, "launcher.log"))


def start_keyring(work):
    """An unlocked login keyring of this session's own, as on a signed-in desktop, so the profile
    store's key needs no prompt; its home is `work`/home, which it answers."""
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                             input=b"test", capture_output=True, timeout=30,
                             env=dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(work, "data")))
    if keyring.returncode != 0:
        raise Failure(f"gnome-keyring-daemon: {keyring.stderr.decode(errors='replace')}")
    return home


@contextlib.contextmanager
def launcher_window(launcher, work, exports="", arguments=""):
    """A copy of the launcher in `work` (its data folder, `work`/bin/.kelo, goes beside it),
    started by a WebDriver of its own with the shell line `exports` in its environment and the
    shell words `arguments` after its own; yields the driver once the interface shows. The
    launcher's output goes to `work`/launcher.log."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    copy = os.path.join(work, "bin", "kelo-launcher")
    os.makedirs(os.path.dirname(copy))
    try:
        os.link(launcher, copy)
    except OSError:
        shutil.copy2(launcher, copy)
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data' XDG_CONFIG_HOME='{work}/config'\n"
                f"export ASAN_OPTIONS=detect_leaks=0 {exports}\n"
                f"exec '{copy}' \"$@\" {arguments} 2>>'{work}/launcher.log'\n")
    os.chmod(wrapper, stat.S_IRWXU)
    driver = WebDriver(free_port())
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        wait_for("the interface", lambda: driver.script("return document.getElementById('root').childElementCount > 0"))
        yield driver
    finally:
        try:
            driver.request("DELETE", driver.s(""), timeout=30)
        except (Failure, OSError):
            pass
        driver_process.terminate()
        try:
            driver_process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            driver_process.kill()


# Every animation has ended, the endless ones aside; a paused one has not.
SETTLED = ("return document.getAnimations().every((a) => a.effect.getComputedTiming().iterations === Infinity"
           " || (a.playState !== 'running' && a.playState !== 'paused'))")


def settled_screenshot(driver, path):
    """A screenshot once the page's animations (the endless ones aside) have ended, so that it
    shows the state itself."""
    wait_for("the animations to end", lambda: driver.script(SETTLED))
    driver.screenshot(path)


def run_window_test(run, args, prefix, passed, work_parent=None):
    """Runs `run(args, work)` beside a window manager in a fresh work folder, removed afterwards; a
    failure is printed with the end of the launcher's log. Answers the exit code."""
    window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix=prefix, dir=work_parent)
    try:
        run(args, work)
    except (Failure, OSError, subprocess.SubprocessError, ValueError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        log = os.path.join(work, "launcher.log")
        if os.path.exists(log):
            print(open(log, errors="replace").read()[-4000:], file=sys.stderr)
        return 1
    finally:
        window_manager.terminate()
        try:
            window_manager.wait(timeout=10)
        except subprocess.TimeoutExpired:
            window_manager.kill()
        shutil.rmtree(work, ignore_errors=True)
    print(passed)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    return run_window_test(run, args, "kelo-window-", "window smoke test passed")


if __name__ == "__main__":
    sys.exit(main())
