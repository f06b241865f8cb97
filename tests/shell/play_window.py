#!/usr/bin/env python3
"""The play path in the real launcher window under Xvfb, driven through WebKitWebDriver.

Run inside xvfb-run and dbus-run-session. A copy of the launcher in a fresh folder (its data
folder beside it, empty) with every outside host on the fixture mirror: onboarding with an
offline profile, a new instance created and selected, a downloadable version picked and
launched, then the instance's game held running and released, and the content screen with the
maker's service up. In a second fresh folder the first play of a downloadable version, which
then reads Play and shows as installed; in a third the content screen with the service down.
A screenshot of each state goes to --out.
"""
import argparse
import contextlib
import os
import shutil
import subprocess
import sys

from window_smoke import Failure, launcher_window, run_window_test, settled_screenshot, start_keyring, wait_for

GAME = "1.20.4"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Page:
    def __init__(self, driver):
        self.driver = driver

    def find(self, css):
        found = self.driver.request("POST", self.driver.s("/elements"), {"using": "css selector", "value": css})
        return [f[ELEMENT] for f in found]

    def one(self, css, text=None):
        """The first element matching css (and holding text); marked so WebDriver can find it."""
        pick = """
            const [css, text] = arguments;
            document.querySelectorAll('[data-wd-pick]').forEach((e) => e.removeAttribute('data-wd-pick'));
            const found = [...document.querySelectorAll(css)]
                .find((e) => text === null || e.textContent.includes(text));
            if (!found) return false;
            found.setAttribute('data-wd-pick', '');
            return true;
        """
        wait_for(f"{css} {text or ''}", lambda: self.driver.script(pick, css, text))
        return self.find("[data-wd-pick]")[0]

    def click(self, css, text=None):
        # An element still coming in (a popover, a dialog) is not interactable yet: try again.
        def attempt():
            element = self.one(css, text)
            try:
                self.driver.request("POST", self.driver.s(f"/element/{element}/click"), {})
            except Failure as refused:
                print(f"click on {css} {text or ''} refused: {refused}", file=sys.stderr)
                raise
            return True
        wait_for(f"a click on {css} {text or ''}", attempt)

    def open(self, css):
        """Opens a combobox's popover; a click that a refusal hid may already have opened it."""
        expanded = "return document.querySelector(arguments[0])?.getAttribute('aria-expanded') === 'true'"
        def attempt():
            if self.driver.script(expanded, css):
                return True
            try:
                self.click(css)
            except Failure:
                pass
            return self.driver.script(expanded, css)
        wait_for(f"the popover of {css}", attempt)

    def type(self, css, value):
        element = self.one(css)
        self.driver.request("POST", self.driver.s(f"/element/{element}/clear"), {})
        self.driver.request("POST", self.driver.s(f"/element/{element}/value"), {"text": value})

    def gone(self, css):
        wait_for(f"{css} to go", lambda: not self.find(css))

    def fill_create_instance(self, name):
        """Opens the create-instance dialog and fills it for a vanilla instance of GAME."""
        self.click("[data-create-instance]")
        self.open("[data-select=loader] [role=combobox]")
        self.click("[data-select=loader] [role=option]", "Vanilla")
        self.open("[data-select=game-version] [role=combobox]")
        self.click("[data-select=game-version] [role=option]", GAME)
        self.type("#instance-name", name)

    def face(self, face, timeout=60.0):
        wait_for(f"the {face} face", lambda: self.find(f'[data-launch-button][data-face="{face}"]'), timeout=timeout)


def start_mirror(mirror, work, service="up"):
    endpoints = os.path.join(work, "endpoints.json")
    process = subprocess.Popen([mirror, "--work", os.path.join(work, "mirror"), "--endpoints-out", endpoints,
                                "--service", service], stdout=subprocess.PIPE, text=True)
    os.makedirs(os.path.join(work, "mirror"), exist_ok=True)
    line = process.stdout.readline().strip()
    if line != "ready":
        raise Failure(f"the mirror said {line!r}")
    return process, endpoints


@contextlib.contextmanager
def mirrored_window(launcher, mirror_program, work, service="up"):
    """The launcher's window (see `launcher_window`) with every outside host on the fixture mirror
    (the maker's service up or down) and an unlocked login keyring, as on a signed-in desktop;
    yields the driver and the data folder."""
    home = start_keyring(work)
    mirror, endpoints = start_mirror(mirror_program, work, service)
    try:
        with launcher_window(launcher, work, exports=f"HOME='{home}' UBSAN_OPTIONS=print_stacktrace=1",
                             arguments=f"--endpoints '{endpoints}'") as driver:
            yield driver, os.path.join(work, "bin", ".kelo")
    finally:
        mirror.terminate()
        try:
            mirror.wait(timeout=10)
        except subprocess.TimeoutExpired:
            mirror.kill()


def play_path(driver, data, work, shot):
    """Onboarding, a new instance, a downloaded version launched, then the instance's game held and released."""
    page = Page(driver)

    page.one("[data-onboarding] [data-language]")
    shot("1-onboarding-welcome")
    page.click("[data-onboarding-next]")
    page.one('[data-onboarding][data-step="1"]')
    page.click("[data-onboarding] [data-add-profile]")
    page.type("#offline-name", "Steve")
    shot("2-add-profile")
    page.click('[role="dialog"] button[type="submit"]')
    page.gone('[role="dialog"]')
    page.one("[data-onboarding] [data-profile-selector] [role=combobox]", "Steve")
    shot("3-onboarding-profile")
    page.click("[data-onboarding-next]")
    page.one('[data-onboarding][data-step="2"]')
    shot("4-onboarding-ready")
    page.click("[data-onboarding-next]")
    page.gone("[data-onboarding]")

    # The instance first: the dialog offers the FakeGame version while it is not installed.
    page.fill_create_instance("Window Pack")
    shot("5-create-instance")
    page.click("[data-create]")
    page.gone('[role="dialog"]')
    page.one("[data-version-selector] [role=combobox]", "window-pack")
    page.one("[data-instance-actions]")

    page.open("[data-version-selector] [role=combobox]")
    page.type("[data-version-search]", GAME)
    shot("6-version-search")
    page.click(f'[data-version-id="{GAME}"]')
    page.face("idle")
    page.one("[data-version-selector] [role=combobox]", GAME)
    shot("7-dashboard-idle")

    page.click("[data-launch-button]")
    page.face("launching", timeout=30)
    shot("8-launching")
    page.face("idle", timeout=180)

    # Back to the instance; its game waits for a file.
    page.open("[data-version-selector] [role=combobox]")
    page.type("[data-version-search]", "window")
    page.click('[data-version-id="window-pack"]')
    page.one("[data-instance-actions]")
    release = os.path.join(work, "release-game")
    with open(os.path.join(data, "instances", "window-pack", "fakegame.txt"), "w") as script:
        script.write(f"print waiting\nwait-for {release}\n")
    page.click("[data-launch-button]")
    page.face("running", timeout=120)
    shot("9-running")
    open(release, "w").close()
    page.face("idle", timeout=60)
    shot("10-after-game")

    # The maker's service answers the page too: the content screen searches, not "Offline mode".
    page.click('[data-topbar="content"]')
    page.one("[data-shown-view=content] [data-search-empty]")
    if page.find("[data-shown-view=content] [data-offline]"):
        raise Failure("the content screen shows the service offline while it is up")
    shot("11-content-service-up")


def skip_onboarding(driver):
    driver.script("localStorage.setItem('hasCompletedOnboarding', 'true'); location.reload();")
    wait_for("the dashboard", lambda: driver.script(
        "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"
        " && !document.querySelector('[data-onboarding]')"))


def first_play_path(driver, data, shot):
    """A downloadable version's first play, with no instance: once the game has started the
    button reads Play and the version list shows the version installed."""
    page = Page(driver)
    skip_onboarding(driver)
    page.click("[data-add-profile]")
    page.type("#offline-name", "Alex")
    page.click('[role="dialog"] button[type="submit"]')
    page.gone('[role="dialog"]')
    page.open("[data-version-selector] [role=combobox]")
    page.type("[data-version-search]", GAME)
    page.click(f'[data-version-id="{GAME}"]')
    page.one('[data-launch-button][data-face="idle"]', "Download")
    shot("1-before-first-play")
    page.click("[data-launch-button]")
    page.face("launching", timeout=30)
    page.face("idle", timeout=180)
    page.one('[data-launch-button][data-face="idle"]', "Play")
    shot("2-after-first-play")
    page.open("[data-version-selector] [role=combobox]")
    page.type("[data-version-search]", GAME)
    installed = driver.script(
        "return document.querySelector(`[data-version-id='${arguments[0]}']`)?.closest('[data-version-group]')"
        "?.getAttribute('data-version-group')", GAME)
    shot("3-version-list")
    if installed != "installed":
        raise Failure(f"{GAME} is listed under {installed!r} after its first play")


def service_down_path(driver, data, shot):
    """The content screen with the maker's service down: "Offline mode"."""
    page = Page(driver)
    skip_onboarding(driver)
    page.click('[data-topbar="content"]')
    page.one("[data-shown-view=content] [data-offline]")
    shot("content-service-down")


def run_mirrored(args, work, name, walk, on_failure=lambda driver: None, service="up"):
    """`walk(driver, data, shot)` in the mirrored window; screenshots and the launcher's log go to
    --out under `name`, with a last screenshot when it fails."""
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    try:
        with mirrored_window(args.launcher, args.mirror, work, service) as (driver, data):
            def shot(label):
                settled_screenshot(driver, os.path.join(out, f"window-{name}-{label}.png"))

            try:
                walk(driver, data, shot)
            except Failure:
                try:
                    on_failure(driver)
                    shot("failed")
                except (Failure, OSError):
                    pass
                raise
    finally:
        log_file = os.path.join(work, "launcher.log")
        if os.path.exists(log_file):
            shutil.copy(log_file, os.path.join(out, f"launcher-{name}.log"))


def print_popovers(driver):
    print("popovers:", driver.script(
        "return [...document.querySelectorAll('[data-popover]')].map((e) => e.outerHTML.slice(0, 800))"))


def run(args, work):
    run_mirrored(args, work, "play", lambda driver, data, shot: play_path(driver, data, work, shot), print_popovers)
    for name, walk, service in (("first-play", first_play_path, "up"), ("service-down", service_down_path, "down")):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        run_mirrored(args, folder, name, walk, print_popovers, service)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--mirror", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    return run_window_test(run, args, "kelo-play-window-", "play window test passed", work_parent=os.path.dirname(os.path.abspath(args.out)))


if __name__ == "__main__":
    sys.exit(main())
