#!/usr/bin/env python3
"""What covers the real launcher window, under Xvfb, driven through WebKitWebDriver.

Run inside xvfb-run and dbus-run-session, on the fixture mirror. The seasonal layers draw nothing
over the first-run welcome; then, at 1280 x 800 and at 900 x 600, the add-profile, create-instance
and delete-confirm dialogs each cover the whole window: the overlay's box is the viewport, the
dialog's top edge, title, close button and last button are drawn, the top bar is under the overlay
and out of reach (WebDriver's click on it is intercepted, the keyboard stays in the dialog, a press
there leaves the view as it was). At 900 x 600 the welcome is drawn whole below the top bar. A
failed launch's alert is a window of the launcher's own: titled with the product's name and modal
to the launcher's window. A screenshot of each goes to --out.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_window import Page, run_mirrored  # noqa: E402
from window_smoke import CALL, SETTLED, Failure, run_window_test, wait_for  # noqa: E402

# Every point of a grid over the welcome card, hit while the seasonal elements take the pointer,
# lands in the welcome overlay; answers the points that do not.
WELCOME_MISSES = """
const style = document.createElement('style');
style.textContent = '[data-seasonal-layer], [data-seasonal-layer] * { pointer-events: auto !important; }';
document.head.append(style);
const card = document.querySelector('[data-onboarding] > *').getBoundingClientRect();
const misses = [];
for (let i = 1; i < 6; i++)
  for (let j = 1; j < 6; j++) {
    const x = card.left + card.width * i / 6, y = card.top + card.height * j / 6;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !hit.closest('[data-onboarding]')) misses.push([x, y, hit ? hit.outerHTML.slice(0, 80) : null]);
  }
style.remove();
return misses;
"""

# Whether an element is drawn whole: the middles of its edges, 2 px inside (rounded corners take
# no pointer), hit the element itself.
DRAWN_WHOLE = """
const drawnWhole = (element) => {
  const r = element.getBoundingClientRect();
  const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  return [[x, r.top + 2], [x, r.bottom - 2], [r.left + 2, y], [r.right - 2, y]]
    .every(([x, y]) => x >= 0 && y >= 0 && x < innerWidth && y < innerHeight
      && element.contains(document.elementFromPoint(x, y)));
};
"""

# The welcome card below the top bar and drawn whole, its button too.
WELCOME_GEOMETRY = DRAWN_WHOLE + """
const card = document.querySelector('[data-onboarding] > *');
const bar = document.querySelector('[data-topbar="settings"]').getBoundingClientRect();
return card.getBoundingClientRect().top >= bar.bottom && drawnWhole(card)
  && drawnWhole(document.querySelector('[data-onboarding] [data-onboarding-next]'));
"""

DIALOG_GEOMETRY = DRAWN_WHOLE + """
const overlay = document.querySelector('[data-dialog-overlay]').getBoundingClientRect();
const panel = document.querySelector('[role=dialog]').getBoundingClientRect();
const settings = document.querySelector('[data-topbar="settings"]').getBoundingClientRect();
const at = (x, y) => document.elementFromPoint(x, y);
const centre = [Math.round(settings.left + settings.width / 2), Math.round(settings.top + settings.height / 2)];
// An inert element takes no pointer, so the page is hit-tested as if it were not inert: what is
// drawn on top answers.
const root = document.getElementById('root');
const pageInert = root.inert;
root.inert = false;
const topBarCovered = !!(at(...centre) || document.body).closest('[data-dialog-overlay]');
root.inert = pageInert;
return {
  overlay: [overlay.left, overlay.top, overlay.width, overlay.height],
  viewport: [0, 0, innerWidth, innerHeight],
  topBarCovered,
  panelTopShown: !!(at(panel.left + panel.width / 2, panel.top + 2) || document.body).closest('[role=dialog]'),
  cut: [
    document.querySelector('[role=dialog] h2'),
    document.querySelector('[role=dialog] [data-dialog-close]'),
    [...document.querySelectorAll('[role=dialog] button')].at(-1),
  ].filter((element) => !drawnWhole(element)).map((element) => element.outerHTML.slice(0, 60)),
  pageInert,
  settings: centre,
};
"""

def keys(driver, *values):
    actions = [a for value in values for a in ({"type": "keyDown", "value": value}, {"type": "keyUp", "value": value})]
    driver.request("POST", driver.s("/actions"), {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


def press_at(driver, x, y):
    driver.request("POST", driver.s("/actions"), {"actions": [{
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport", "duration": 0},
                    {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
    driver.request("DELETE", driver.s("/actions"))


def cover_checks(driver, shot):
    """The welcome under the seasonal layers, then each dialog over the whole window at two sizes."""
    page = Page(driver)

    page.one("[data-onboarding] [data-language]")
    for at, drawn in (("2026-12-24T20:00:00", ".pen-writing"), ("2026-12-31T23:59:50", "[data-countdown]"),
                      ("2027-01-01T12:00:00", "[data-greetings]")):
        driver.script("window.__KELO_CLOCK__.set(arguments[0])", at)
        page.one(f"[data-seasonal-layer] {drawn}")
        driver.script("return new Promise((r) => setTimeout(r, 300))")
        misses = driver.script(WELCOME_MISSES)
        if misses:
            raise Failure(f"drawn over the welcome at {at}: {misses}")
        shot(f"welcome-{at[5:10]}")
    driver.script("window.__KELO_CLOCK__.set(null)")

    driver.script("localStorage.setItem('hasCompletedOnboarding', 'true'); location.reload();")
    wait_for("the dashboard", lambda: driver.script(
        "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"
        " && !document.querySelector('[data-onboarding]')"))
    # An installed instance, selected, for the delete confirmation.
    page.fill_create_instance("Cover Pack")
    page.click("[data-create]")
    page.gone('[role="dialog"]')
    page.one("[data-instance-actions]")

    for width, height in ((1280, 800), (900, 600)):
        driver.request("POST", driver.s("/window/rect"), {"width": width, "height": height})
        # The window manager may keep some of the screen (a maximized window, a panel): at most the size asked.
        page_size = wait_for(f"a page of at most {width} x {height}", lambda: driver.script(
            "return innerWidth <= arguments[0] && innerHeight <= arguments[1] && [innerWidth, innerHeight]",
            width, height))
        print(f"page of {page_size[0]} x {page_size[1]} in a window asked for {width} x {height}")
        for name, trigger in (("add-profile", "[data-add-profile]"), ("create-instance", "[data-create-instance]"),
                              ("delete-confirm", "[data-delete-instance]")):
            what = f"the {name} dialog in a {page_size[0]} x {page_size[1]} page"
            page.click(trigger)
            page.one('[role="dialog"]')
            wait_for("the animations to end", lambda: driver.script(SETTLED))
            seen = driver.script(DIALOG_GEOMETRY)
            if seen["overlay"] != seen["viewport"]:
                raise Failure(f"{what}: the overlay is {seen['overlay']}, the viewport {seen['viewport']}")
            for key, meaning in (("topBarCovered", "the top bar is not under the overlay"),
                                 ("panelTopShown", "the dialog's top edge is covered"),
                                 ("pageInert", "the page under it is not inert")):
                if seen[key] is not True:
                    raise Failure(f"{what}: {meaning}")
            if seen["cut"]:
                raise Failure(f"{what}: cut from view: {seen['cut']}")
            shot(f"{name}-{page_size[0]}x{page_size[1]}")

            # WebDriver's own click on the settings button is intercepted by the overlay.
            settings = page.one('[data-topbar="settings"]')
            try:
                driver.request("POST", driver.s(f"/element/{settings}/click"), {})
                raise Failure(f"{what}: the settings button took a click")
            except Failure as refused:
                if "intercepted" not in str(refused) and "not interactable" not in str(refused):
                    raise
            if not page.find('[role="dialog"]') or page.find('[data-shown-view="settings"]'):
                raise Failure(f"{what}: a click on the top bar changed the window")
            # The keyboard goes round the dialog only.
            for i in range(14):
                keys(driver, "\ue004")
                if not driver.script("return !!document.activeElement?.closest('[data-layer]')"):
                    raise Failure(f"{what}: Tab {i + 1} left the dialog")
            # A press where the settings button is reaches the overlay, which closes the dialog
            # as any press outside it; the view stays.
            press_at(driver, *seen["settings"])
            page.gone('[role="dialog"]')
            if not page.find('[data-shown-view="dashboard"]'):
                raise Failure(f"{what}: a press on the top bar changed the view")
            if driver.script("return document.getElementById('root').inert"):
                raise Failure(f"{what}: the page stayed inert after the dialog closed")

    # The welcome in the smallest window, each step whole below the top bar.
    driver.script("localStorage.removeItem('hasCompletedOnboarding'); location.reload();")
    for step in range(3):
        page.one(f'[data-onboarding][data-step="{step}"]')
        wait_for("the animations to end", lambda: driver.script(SETTLED))
        if driver.script(WELCOME_GEOMETRY) is not True:
            raise Failure(f"the welcome's step {step + 1} is not drawn whole below the top bar at 900 x 600")
        shot(f"welcome-step-{step}-900x600")
        page.click("[data-onboarding] [data-onboarding-next]")
    page.gone("[data-onboarding]")
    launch_alert(driver, page, shot)


def visible_windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True,
                           timeout=30)
    return set(found.stdout.split())


def window_property(window, name):
    return subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True, timeout=30).stdout


def launch_alert(driver, page, shot):
    """A launch of a version nobody serves fails; its alert is a window of the launcher's own."""
    product = "^Kelo Launcher$"
    profile = driver.async_script(CALL, "add_offline_profile", {"username": "Steve"})["answer"]["value"][0]
    driver.async_script(CALL, "select_profile", {"id": profile["id"]})
    driver.async_script(CALL, "select_version", {"id": "0.0-nobody-serves"})
    driver.script("location.reload();")
    page.one('[data-launch-button][data-face="idle"]:not(:disabled)')
    main = visible_windows(r"^Kelo \| Launcher$")
    if len(main) != 1 or visible_windows(product):
        raise Failure(f"before the launch: windows {main} and {visible_windows(product)}")
    # Until the alert is answered the page's scripts wait; only the X server is asked meanwhile.
    driver.script("setTimeout(() => document.querySelector('[data-launch-button]').click(), 0)")
    dialog = wait_for("a window titled with the product's name for the alert",
                      lambda: visible_windows(product)).pop()
    transient = window_property(dialog, "WM_TRANSIENT_FOR")
    if int(transient.rsplit("#", 1)[-1].strip(), 16) != int(next(iter(main))):
        raise Failure(f"the alert's window is not held to the launcher's: {transient.strip()}")
    if "_NET_WM_STATE_MODAL" not in window_property(dialog, "_NET_WM_STATE"):
        raise Failure("the alert's window is not modal")
    subprocess.run(["xdotool", "windowactivate", "--sync", dialog, "key", "Return"], timeout=30, check=True)
    wait_for("the alert's window to close", lambda: dialog not in visible_windows(product))
    page.one('[data-launch-button][data-face="idle"]')
    shot("launch-failed")


def run(args, work):
    run_mirrored(args, work, "overlays", lambda driver, _, shot: cover_checks(driver, shot))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--mirror", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-overlays-window-", "overlays window test passed",
                           work_parent=os.path.dirname(os.path.abspath(args.out)))


if __name__ == "__main__":
    sys.exit(main())
