#!/usr/bin/env python3
"""The window while the credential store keeps a command waiting (a desktop's password prompt).

Run inside xvfb-run and dbus-run-session. A Secret Service of the test's own
(kelo-held-secret-service) owns the session bus's name; once it holds every call, the page adds
an offline profile, which needs the profile store's key. While that call waits, the page must
keep drawing frames and another command must answer; once the service lets go, the profile
comes back (kept under the key file's key, as without a Secret Service).
"""
import argparse
import queue
import signal
import subprocess
import sys
import threading

from window_smoke import CALL, Failure, launcher_window, run_window_test, wait_for

# Counts the page's frames, each with a change too faint to show, so every frame paints.
COUNT_FRAMES = """
window.__frames = 0;
const tick = () => {
  window.__frames++;
  document.documentElement.style.outline = `1px solid rgba(0, 0, 0, ${window.__frames % 2 ? 0.001 : 0.002})`;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
"""

# Starts the call without waiting for it; its answer lands in window.__first.
START_FIRST = """
const [command, args] = arguments;
window.__first = null;
fetch('ipc://localhost/' + encodeURIComponent(command),
      {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
  .then(async (r) => { window.__first = await r.json(); })
  .catch((e) => { window.__first = {failed: String(e)}; });
"""


class HeldService:
    """The test's Secret Service, with the lines it writes."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def expect(self, prefix):
        try:
            while True:
                line = self.lines.get(timeout=60)
                if line.startswith(prefix):
                    return line
        except queue.Empty:
            raise Failure(f"the test's Secret Service did not say {prefix!r}")

    def signal(self, number, then):
        self.process.send_signal(number)
        self.expect(then)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def answer_of(driver, command, args):
    answer = driver.async_script(CALL, command, args)["answer"]
    if answer.get("ok") is not True:
        raise Failure(f"{command} answered {answer}")
    return answer["value"]


def run(args, work):
    service = HeldService(args.held_service)
    try:
        service.expect("ready")
        with launcher_window(args.launcher, work) as driver:
            # The page's own first calls to the credential store are answered before the hold
            # (as without a Secret Service, whatever their answers).
            driver.async_script(CALL, "kelo_get_user", {})
            driver.async_script(CALL, "plugin:account-link|get_token", {})
            service.signal(signal.SIGUSR1, "holding")

            driver.script(COUNT_FRAMES)
            driver.script(START_FIRST, "add_offline_profile", {"username": "Steve"})
            service.expect("held")
            frames = driver.script("return window.__frames")
            state = answer_of(driver, "get_launcher_state", {})
            wait_for("frames while the credential store holds the call",
                     lambda: driver.script("return window.__frames") > frames + 2)
            first = driver.script("return window.__first")
            if first is not None:
                raise Failure(f"the window answered only once the credential store did: {first}")
            if not isinstance(state, dict):
                raise Failure(f"get_launcher_state answered {state}")

            service.signal(signal.SIGUSR2, "released")
            first = wait_for("the held call's answer", lambda: driver.script("return window.__first"))
            if first.get("ok") is not True or [p["username"] for p in first["value"]] != ["Steve"]:
                raise Failure(f"add_offline_profile answered {first}")
    finally:
        service.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--held-service", required=True)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-credwait-", "credential wait window test passed")


if __name__ == "__main__":
    sys.exit(main())
