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
import sys

from window_smoke import Failure, launcher_window, run_window_test, wait_for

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
    with launcher_window(args.launcher, work) as driver:
        wait_for("the page title", lambda: driver.title() == "Kelo | Launcher")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-adframe-", "advertising frame isolation test passed")


if __name__ == "__main__":
    sys.exit(main())
