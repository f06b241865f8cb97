#!/usr/bin/env python3
"""The advertising frame's isolation in the real launcher window (WebKitGTK).

Run inside xvfb-run and dbus-run-session. A frame with the advertising frames' sandbox
("allow-scripts allow-popups", no same-origin, no top navigation) and inline content runs a
script in the launcher's page that tries to read the interface's local storage, reach the
page and its command bridge, open a window and navigate the top page; each attempt must fail
and the window must keep its one page.
"""
import argparse
import json
import os
import stat
import subprocess
import sys

from window_smoke import Failure, free_port, run_window_test, wait_for, WebDriver

AD_SANDBOX = "allow-scripts allow-popups"

PROBE = """
const [sandbox, done] = arguments;
localStorage.setItem('kelo-probe', 'secret');
const frame = document.createElement('iframe');
frame.setAttribute('sandbox', sandbox);
frame.srcdoc = `<script>
  const results = {};
  const attempt = (name, f) => { try { results[name] = 'allowed: ' + String(f()); }
                                  catch (e) { results[name] = 'refused: ' + e.name; } };
  attempt('ownStorage', () => localStorage.getItem('kelo-probe'));
  attempt('parentStorage', () => parent.localStorage.getItem('kelo-probe'));
  attempt('parentBridge', () => typeof parent.__KELO_IPC__);
  attempt('parentDocument', () => parent.document.title);
  attempt('popup', () => window.open('https://popup.invalid/', '_blank'));
  attempt('topNavigation', () => { top.location.href = 'https://top.invalid/'; return 'set'; });
  fetch('ipc://localhost/get_launcher_state', {method: 'POST', body: '{}'})
    .then(async (r) => { results.bridge = 'answered ' + r.status + ' ' + await r.text(); })
    .catch((e) => { results.bridge = 'refused: ' + e.name; })
    .finally(() => parent.postMessage(JSON.stringify(results), '*'));
<\\/script>`;
window.addEventListener('message', (m) => { if (m.source === frame.contentWindow) done(String(m.data)); });
document.body.appendChild(frame);
"""


def run(args, work):
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    log_file = os.path.join(work, "launcher.log")
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data' XDG_CONFIG_HOME='{work}/config'\n"
                "export ASAN_OPTIONS=detect_leaks=0\n"
                f"exec '{args.launcher}' \"$@\" 2>>'{log_file}'\n")
    os.chmod(wrapper, stat.S_IRWXU)

    driver = WebDriver(free_port())
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
    try:
        wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        wait_for("the page title", lambda: driver.title() == "Kelo | Launcher")
        wait_for("the interface", lambda: driver.script("return document.getElementById('root').childElementCount > 0"))
        page = driver.script("return location.href")
        results = json.loads(driver.async_script(PROBE, AD_SANDBOX))
        expected_refusals = ("ownStorage", "parentStorage", "parentBridge", "parentDocument", "topNavigation")
        for name in expected_refusals:
            if not results.get(name, "").startswith("refused"):
                raise Failure(f"the frame's {name} attempt was {results.get(name)!r}")
        if results.get("popup") not in ("allowed: null", "refused: SecurityError"):
            raise Failure(f"the frame's pop-up gave {results.get('popup')!r}")
        if "1.15" in results.get("bridge", "") or '"ok":true' in results.get("bridge", ""):
            raise Failure(f"the frame reached the bridge: {results.get('bridge')!r}")
        handles = driver.request("GET", driver.s("/window/handles"))
        if len(handles) != 1:
            raise Failure(f"the frame made the shell open a window: {handles}")
        if driver.script("return location.href") != page or driver.title() != "Kelo | Launcher":
            raise Failure("the frame navigated the top page")
        print(f"frame attempts: {results}")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-adframe-", "advertising frame isolation test passed")


if __name__ == "__main__":
    sys.exit(main())
