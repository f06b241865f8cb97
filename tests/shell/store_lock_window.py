#!/usr/bin/env python3
"""The window while another launcher on the same data folder keeps a store's lock and is stopped.

Run inside xvfb-run and dbus-run-session. A process of the test's own takes the lock of the
profile list (`.kelo/profiles.lock`), then stops itself. The page, loaded again, asks for the
profiles: it keeps drawing frames while the command waits, and shows the back end's text that
another launcher has the profiles. The wardrobe's commands, which run on the window's thread,
answer the same way within the lock's bound, and a removal of a profile is refused on the
page with the same text, the profile kept. Once the holder is gone, the list reads again.
Last, a profile list that cannot be opened (a folder in its place) is told with the file's
name and what is wrong with it.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time

from window_smoke import CALL, Failure, free_port, launcher_window, run_window_test, start_keyring, wait_for

PROFILES_BUSY = ("Otro Kelo Launcher que usa esta misma carpeta de datos tiene ocupados los perfiles; "
                 "inténtalo de nuevo en unos segundos")
WARDROBE_BUSY = ("Otro Kelo Launcher que usa esta misma carpeta de datos tiene ocupado el guardarropa; "
                 "inténtalo de nuevo en unos segundos")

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

GET_STARTED = """
const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Get Started');
if (button) button.click();
return Boolean(button);
"""
WELCOME_SHOWN = ("return [...document.querySelectorAll('button')]"
                 ".some((b) => b.textContent.trim() === 'Get Started')")

UNOPENABLE_REASON = "No se pudo leer el archivo de perfiles: profiles.json es una carpeta, no un archivo"
UNOPENABLE_TEXT = ("const notice = document.querySelector('[data-profiles-notice=unopenable]');"
                   " return notice ? notice.textContent : null;")

ALERT_TEXT = "const alert = document.querySelector('[role=alert]'); return alert ? alert.textContent : null;"

HOLD = """
import fcntl, os, signal, sys
lock = open(sys.argv[1], 'a')
fcntl.flock(lock, fcntl.LOCK_EX)
print('held', flush=True)
os.kill(os.getpid(), signal.SIGSTOP)
signal.pause()
"""


class StoppedHolder:
    """A process that holds the lock file, then stops."""

    def __init__(self, lock):
        self.process = subprocess.Popen([sys.executable, "-c", HOLD, lock], stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "held":
            raise Failure(f"the holder of {lock} took no lock")

    def end(self):
        self.process.kill()
        self.process.wait(timeout=30)


def reload_page(driver):
    driver.script("window.__old = true; location.reload()")
    wait_for("the interface loaded again", lambda: driver.script(
        "return window.__old === undefined && document.getElementById('root') !== null"
        " && document.getElementById('root').childElementCount > 0"))


def quiet_for(driver, seconds):
    """Whether the page finished no call to the back end for `seconds`."""
    count = lambda: driver.script(
        "return performance.getEntriesByType('resource').filter((e) => e.name.startsWith('ipc:')).length")
    before = count()
    time.sleep(seconds)
    return count() == before


def answer_of(driver, command, args):
    return driver.async_script(CALL, command, args)["answer"]


def run(args, work):
    data = os.path.join(work, "bin", ".kelo")
    # An unlocked keyring, as on a signed-in desktop: the profile list's key needs no prompt.
    home = start_keyring(work)
    # The skin-image service is a local port nobody answers on.
    endpoints = os.path.join(work, "endpoints.json")
    with open(endpoints, "w") as f:
        json.dump({"skin_images": f"http://127.0.0.1:{free_port()}"}, f)
    with launcher_window(args.launcher, work, exports=f"HOME='{home}'",
                         arguments=f"--endpoints '{endpoints}'") as driver:
        wait_for("the data folder", lambda: os.path.isdir(data))
        holder = StoppedHolder(os.path.join(data, "profiles.lock"))
        try:
            reload_page(driver)
            # The first start's welcome goes, so that the play screen shows behind the notice.
            driver.script(COUNT_FRAMES)
            frames = driver.script("return window.__frames")
            wait_for("frames while the profile list waits for its lock",
                     lambda: driver.script("return window.__frames") > frames + 2)
            # The bound is a few seconds; a loaded machine is given far longer.
            alert = wait_for("the page's notice of the held profiles", lambda: driver.script(ALERT_TEXT), timeout=60)
            if alert != PROFILES_BUSY:
                raise Failure(f"the page showed {alert!r}")
            driver.script(GET_STARTED)
            wait_for("the welcome to go", lambda: not driver.script(WELCOME_SHOWN))
            if driver.script(ALERT_TEXT) != PROFILES_BUSY:
                raise Failure("the notice went with the welcome")
            driver.screenshot(os.path.join(args.out, "store-lock-profiles-busy.png"))
        finally:
            holder.end()
        listed = answer_of(driver, "get_profiles", {})
        if listed.get("ok") is not True:
            raise Failure(f"get_profiles answered {listed} once the holder was gone")

        # A removal refused while the lock is held elsewhere shows why and keeps the profile.
        steve = answer_of(driver, "add_offline_profile", {"username": "Steve"})["value"][0]["id"]
        answer_of(driver, "select_profile", {"id": steve})
        reload_page(driver)
        driver.script(GET_STARTED)
        wait_for("the profile's remove button", lambda: driver.script(
            "return document.querySelector('[data-delete-profile]') !== null"))
        # The start's own profile reads (its token and skin refresh) are over before the lock
        # is taken, so that a notice now can only be the removal's.
        wait_for("the page's start-up calls to end", lambda: quiet_for(driver, 2.0))
        holder = StoppedHolder(os.path.join(data, "profiles.lock"))
        try:
            driver.script("document.querySelector('[data-delete-profile]').click()")
            alert = wait_for("the page's notice of the refused removal", lambda: driver.script(ALERT_TEXT), timeout=60)
            if alert != PROFILES_BUSY:
                raise Failure(f"the page showed {alert!r} for the refused removal")
            if driver.script("return document.querySelector('[data-delete-profile]') === null"):
                raise Failure("the profile went from the page though its removal was refused")
            driver.screenshot(os.path.join(args.out, "store-lock-remove-refused.png"))
        finally:
            holder.end()
        listed = answer_of(driver, "get_profiles", {})
        if [p["username"] for p in listed.get("value", [])] != ["Steve"]:
            raise Failure(f"get_profiles answered {listed} after the refused removal")

        holder = StoppedHolder(os.path.join(data, "wardrobe.lock"))
        try:
            started = time.monotonic()
            wardrobe = answer_of(driver, "get_wardrobe", {})
            if wardrobe != {"ok": False, "error": WARDROBE_BUSY}:
                raise Failure(f"get_wardrobe answered {wardrobe}")
            print(f"get_wardrobe answered busy in {time.monotonic() - started:.1f} s")
        finally:
            holder.end()
        wardrobe = answer_of(driver, "get_wardrobe", {})
        if wardrobe.get("ok") is not True:
            raise Failure(f"get_wardrobe answered {wardrobe} once the holder was gone")

        # A profile list that cannot be opened: the notice names the file and what is wrong.
        os.remove(os.path.join(data, "profiles.json"))
        os.makedirs(os.path.join(data, "profiles.json", "inside"))
        reload_page(driver)
        notice = wait_for("the notice of the list that cannot be opened", lambda: driver.script(UNOPENABLE_TEXT))
        if UNOPENABLE_REASON not in notice:
            raise Failure(f"the notice read {notice!r}")
        driver.script(GET_STARTED)
        wait_for("the welcome to go", lambda: not driver.script(WELCOME_SHOWN))
        driver.screenshot(os.path.join(args.out, "store-lock-profiles-unopenable.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    return run_window_test(run, args, "kelo-storelock-", "store lock window test passed")


if __name__ == "__main__":
    sys.exit(main())
