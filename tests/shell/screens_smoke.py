#!/usr/bin/env python3
"""The management screens in the real launcher window under Xvfb, driven through WebKitWebDriver.

Run inside xvfb-run and dbus-run-session. Opens the settings (three tabs), content,
screenshots and skins screens and saves a screenshot of each to --out; on the skins screen it
checks that the 3D player is drawn (its canvas holds pixels) and prints how long the screen
took from the button press until the player showed.
"""
import argparse
import base64
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_smoke import CALL, Failure, free_port, run_window_test, wait_for, WebDriver  # noqa: E402


def png(width, height, pixel):
    """A PNG made here: `pixel(x, y)` gives each (r, g, b, a)."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def skin_pixel(x, y):
    # Opaque bands over the whole 64 x 64 sheet, so every face of the model has a colour.
    return (40 + (x * 3) % 200, 60 + (y * 5) % 180, 160, 255)


OPEN_VIEW = """
const [name, done] = arguments;
document.querySelector(`[data-topbar="${name}"]`).click();
const started = performance.now();
const check = () => {
  if (document.querySelector(`[data-shown-view="${name}"] [data-view="${name}"]`)) done(performance.now() - started);
  else requestAnimationFrame(check);
};
check();
"""

# From the press of the skins button until the player's canvas holds drawn pixels.
OPEN_SKINS_DRAWN = """
const done = arguments[0];
document.querySelector('[data-topbar="skins"]').click();
const started = performance.now();
const probe = document.createElement('canvas');
const check = () => {
  const canvas = document.querySelector('[data-view="skins"] [data-skin-canvas]');
  if (canvas && canvas.width > 0) {
    probe.width = canvas.width;
    probe.height = canvas.height;
    const context = probe.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, probe.width, probe.height).data;
    let drawn = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) drawn++;
    if (drawn > 500) return done({ ms: performance.now() - started, drawn });
  }
  if (performance.now() - started > 20000) return done({ ms: -1, drawn: 0 });
  requestAnimationFrame(check);
};
check();
"""


def call(driver, command, args):
    answer = driver.async_script(CALL, command, args)["answer"]
    if answer.get("ok") is not True:
        raise Failure(f"{command} answered {answer}")
    return answer.get("value")


def run(args, work, measure=None):
    """Opens the screens; `measure(driver, open_view, back)` then runs in the same window."""
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    log_file = os.path.join(work, "launcher.log")
    home = os.path.join(work, "home")
    os.makedirs(home)
    # An unlocked keyring of this session's own, so the profile store's key needs no prompt.
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                             input=b"test", capture_output=True, env={**os.environ, "HOME": home}, timeout=30)
    if keyring.returncode != 0:
        raise Failure(f"gnome-keyring-daemon: {keyring.stderr.decode(errors='replace')}")
    # A copy of the program keeps its data folder (beside the program) inside the work folder.
    launcher = os.path.join(work, "bin", "kelo-launcher")
    os.makedirs(os.path.dirname(launcher))
    shutil.copy2(args.launcher, launcher)
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                f"export HOME='{home}' XDG_RUNTIME_DIR='{runtime}' XDG_DATA_HOME='{work}/data'"
                f" XDG_CONFIG_HOME='{work}/config'\n"
                "export ASAN_OPTIONS=detect_leaks=0\n"
                f"exec '{launcher}' \"$@\" 2>>'{log_file}'\n")
    os.chmod(wrapper, 0o700)

    driver = WebDriver(free_port())
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation"])
        wait_for("the interface", lambda: driver.script("return !!document.querySelector('[data-topbar=settings]')"))

        # An offline player wearing a skin from the wardrobe, and screenshots to show.
        profiles = call(driver, "add_offline_profile", {"username": "Steve"})
        profile_id = profiles[0]["id"]
        call(driver, "select_profile", {"id": profile_id})
        skin = call(driver, "add_skin_to_wardrobe", {"fileBytes": list(png(64, 64, skin_pixel)), "name": "bands",
                                                     "slim": False, "profileId": profile_id})
        call(driver, "apply_skin", {"profileId": profile_id, "skinId": skin["id"]})
        data_dir = call(driver, "get_storage_usage", {})["appDirectory"]
        shots = os.path.join(data_dir, "screenshots")
        os.makedirs(shots, exist_ok=True)
        for i in range(10):
            with open(os.path.join(shots, f"2026-03-{i + 1:02d}_12.00.00.png"), "wb") as f:
                f.write(png(64, 36, lambda x, y, i=i: (20 * i, 80 + x, 120 + y, 255)))
        driver.script("localStorage.setItem('hasCompletedOnboarding', 'true'); location.reload();")
        wait_for("the dashboard", lambda: driver.script(
            "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"))

        def open_view(name):
            return driver.async_script(OPEN_VIEW, name)

        def back():
            driver.script("document.querySelector('[data-view-close]').click()")
            wait_for("the dashboard", lambda: driver.script(
                "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"))

        open_view("settings")
        for tab in ("appearance", "java", "resources"):
            driver.script(f"document.querySelector('[data-tab={tab}]').click()")
            wait_for(f"the {tab} tab", lambda tab=tab: driver.script(
                f"return !!document.querySelector('[data-tab-panel={tab}]')"))
            if tab == "resources":
                wait_for("the storage figures", lambda: driver.script(
                    "return document.querySelector('[data-storage-total]').textContent !== '—'"))
            driver.script("return new Promise((r) => setTimeout(r, 400))")
            driver.screenshot(os.path.join(out, f"window-settings-{tab}.png"))
        back()

        open_view("content")
        wait_for("the content body", lambda: driver.script(
            "return !!document.querySelector('[data-offline], [data-hit], [data-search-empty]')"))
        driver.script("return new Promise((r) => setTimeout(r, 600))")
        driver.screenshot(os.path.join(out, "window-content.png"))
        back()

        open_view("screenshots")
        wait_for("the screenshot tiles", lambda: driver.script(
            "return document.querySelectorAll('[data-screenshot]').length === 8"))
        driver.script("return new Promise((r) => setTimeout(r, 600))")
        driver.screenshot(os.path.join(out, "window-screenshots.png"))
        back()

        opened = driver.async_script(OPEN_SKINS_DRAWN)
        if opened["ms"] < 0:
            raise Failure("the skins screen's 3D player stayed blank")
        print(f"skins screen with the 3D player drawn: {opened['ms']:.0f} ms ({opened['drawn']} drawn pixels)")
        driver.script("return new Promise((r) => setTimeout(r, 600))")
        driver.screenshot(os.path.join(out, "window-skins.png"))
        back()
        if measure:
            measure(driver, open_view, back)
    finally:
        try:
            if driver.session:
                driver.request("DELETE", f"/session/{driver.session}")
        except Failure:
            pass
        driver_process.terminate()
        try:
            driver_process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            driver_process.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    return run_window_test(run, args, "kelo-screens-", "screens smoke test passed")


if __name__ == "__main__":
    sys.exit(main())
