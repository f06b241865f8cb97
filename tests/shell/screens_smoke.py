#!/usr/bin/env python3
"""The management screens in the real launcher window under Xvfb, driven through WebKitWebDriver.

Run inside xvfb-run and dbus-run-session. Opens the settings (three tabs), content,
screenshots and skins screens and saves a screenshot of each to --out; on the skins screen it
checks that the 3D player is drawn (its canvas holds pixels) and prints how long the screen
took from the button press until the player showed. A screenshot tile opens the viewer, which
takes the focus; Escape closes it and gives the focus back to the tile. The skin images cannot
be had (the skin-image service is a closed local port): every popular tile and a saved skin
that is no image show a drawn head, a current skin that is no image the placeholder, and no
image on the screen is left broken. A web page chosen as the new skin is refused with the back
end's text and leaves the wardrobe as it was. In the light, dark and OLED themes the capes
dialog's backdrop dims the page around it to at most 60 % of its brightness.
"""
import argparse
import base64
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import decode_png  # noqa: E402
from window_smoke import (  # noqa: E402
    CALL, SETTLED, Failure, free_port, launcher_window, run_window_test, start_keyring, wait_for)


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


# The images of the skins view that are drawn and done without a picture.
BROKEN_IMAGES = """
return [...document.querySelectorAll('[data-shown-view="skins"] img')]
  .filter((img) => img.getClientRects().length > 0 && img.complete && img.naturalWidth === 0)
  .map((img) => img.getAttribute('src').slice(0, 80));
"""

# What each tile of the skins view shows: a drawn head, a loaded image, or neither yet.
TILES = """
const view = document.querySelector('[data-shown-view="skins"]');
return [...view.querySelectorAll('[data-popular], [data-saved-skin]')]
  .map((tile) => tile.querySelector('[data-default-head]') ? 'drawn'
    : [...tile.querySelectorAll('img')].some((img) => img.complete && img.naturalWidth > 0) ? 'image' : 'waiting');
"""

UNREADABLE = b"<html>not a picture</html>"
NOT_A_SKIN = "El archivo no es una imagen PNG válida"

# Hands the skins screen's file chooser a file, as a player's choice would.
CHOOSE_SKIN_FILE = """
const [name, bytes] = arguments;
const input = document.querySelector('[data-shown-view="skins"] [data-skin-file]');
const files = new DataTransfer();
files.items.add(new File([new Uint8Array(bytes)], name, { type: 'image/png' }));
input.files = files.files;
input.dispatchEvent(new Event('change', { bubbles: true }));
"""


def brightness_outside(shot, box, step=8):
    """The mean of R + G + B over a grid of the screenshot's points outside `box` (x, y, w, h)."""
    width, height, channels, rows = shot
    x0, y0, w, h = box
    total = count = 0
    for y in range(0, height, step):
        for x in range(0, width, step):
            if x0 - 4 <= x <= x0 + w + 4 and y0 - 4 <= y <= y0 + h + 4:
                continue
            total += sum(rows[y][x * channels:x * channels + 3])
            count += 1
    return total / count


def no_broken_images(driver):
    try:
        wait_for("no broken image on the skins screen", lambda: not driver.script(BROKEN_IMAGES), timeout=20)
    except Failure:
        raise Failure(f"broken images on the skins screen: {driver.script(BROKEN_IMAGES)}") from None


def call_outcome(driver, command, args):
    return driver.async_script(CALL, command, args)["answer"]


def call(driver, command, args):
    answer = call_outcome(driver, command, args)
    if answer.get("ok") is not True:
        raise Failure(f"{command} answered {answer}")
    return answer.get("value")


def run(args, work, measure=None):
    """Opens the screens; `measure(driver, open_view, back)` then runs in the same window."""
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    home = start_keyring(work)
    # The skin-image service is a local port nobody answers on.
    endpoints = os.path.join(work, "endpoints.json")
    with open(endpoints, "w") as f:
        json.dump({"skin_images": f"http://127.0.0.1:{free_port()}"}, f)
    with launcher_window(args.launcher, work, exports=f"HOME='{home}'", arguments=f"--endpoints '{endpoints}'") as driver:
        wait_for("the interface", lambda: driver.script("return !!document.querySelector('[data-topbar=settings]')"))
        open_screens(driver, out, measure)


def open_screens(driver, out, measure):
    """Every management screen in turn, each checked and photographed into `out`."""
    # An offline player wearing a skin from the wardrobe, and screenshots to show.
    profiles = call(driver, "add_offline_profile", {"username": "Steve"})
    profile_id = profiles[0]["id"]
    call(driver, "select_profile", {"id": profile_id})
    skin = call(driver, "add_skin_to_wardrobe", {"fileBytes": list(png(64, 64, skin_pixel)), "name": "bands",
                                                 "slim": False, "profileId": profile_id})
    call(driver, "apply_skin", {"profileId": profile_id, "skinId": skin["id"]})
    # The wardrobe refuses bytes that are no skin; a second player wears such a skin from a
    # wardrobe file written before it did.
    alex = next(p for p in call(driver, "add_offline_profile", {"username": "Alex"}) if p["username"] == "Alex")
    refused = call_outcome(driver, "add_skin_to_wardrobe", {"fileBytes": list(UNREADABLE), "name": "unreadable",
                                                            "slim": False, "profileId": alex["id"]})
    if refused != {"ok": False, "error": NOT_A_SKIN}:
        raise Failure(f"the wardrobe took bytes that are no skin: {refused}")
    data_dir = call(driver, "get_storage_usage", {})["appDirectory"]
    wardrobe_file = os.path.join(data_dir, "wardrobe.json")
    with open(wardrobe_file) as f:
        wardrobe = json.load(f)
    wardrobe.append({"id": "unreadable-skin", "name": "unreadable", "slim": False, "profileId": alex["id"],
                     "base64Data": "data:image/png;base64," + base64.b64encode(UNREADABLE).decode()})
    with open(wardrobe_file, "w") as f:
        json.dump(wardrobe, f)
    call(driver, "apply_skin", {"profileId": alex["id"], "skinId": "unreadable-skin"})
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
    # The view scrolls with the page's own scrollbar, which takes its width beside the content: the
    # engine's overlay scrollbar takes none, and painting on the processor it repainted its strip
    # about 30 times a second for as long as the view could scroll.
    gutter = driver.script("const main = document.querySelector('main'); main.style.overflowY = 'scroll';"
                           "const width = main.offsetWidth - main.clientWidth; main.style.overflowY = '';"
                           "return width;")
    if gutter != 8:
        raise Failure(f"the settings view's scrollbar is {gutter} px wide, not the page's own 8 px")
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
    # A tile opens the viewer, which takes the focus; Escape closes it and the focus goes back.
    tile = driver.request("POST", driver.s("/element"), {"using": "css selector", "value": "[data-screenshot]"})
    tile = next(iter(tile.values()))
    driver.request("POST", driver.s(f"/element/{tile}/click"), {})
    wait_for("the viewer to take the focus", lambda: driver.script(
        "return !!document.activeElement?.closest('[data-screenshot-viewer]')"))
    driver.request("POST", driver.s("/actions"), {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
    wait_for("the viewer to close on Escape", lambda: driver.script(
        "return !document.querySelector('[data-screenshot-viewer]')"
        " && document.activeElement === document.querySelector('[data-screenshot]')"))
    back()

    def reload_page():
        driver.script("location.reload();")
        wait_for("the dashboard", lambda: driver.script(
            "return !!document.querySelector('[data-shown-view=dashboard] [data-view=dashboard]')"))

    def skins_screen(shot):
        """Opens the skins screen, checks its images and saves a screenshot; answers the timing."""
        opened = driver.async_script(OPEN_SKINS_DRAWN)
        if opened["ms"] < 0:
            raise Failure("the skins screen's 3D player stayed blank")
        no_broken_images(driver)
        tiles = wait_for("every skin tile to show a drawn head or its image",
                         lambda: (lambda t: "waiting" not in t and t)(driver.script(TILES)))
        if tiles[:8] != ["drawn"] * 8 or sorted(tiles[8:]) != ["drawn", "image"]:
            raise Failure(f"the popular and saved skin tiles show {tiles}")
        driver.script("return new Promise((r) => setTimeout(r, 600))")
        no_broken_images(driver)
        driver.screenshot(shot)
        return opened

    opened = skins_screen(os.path.join(out, "window-skins.png"))
    print(f"skins screen with the 3D player drawn: {opened['ms']:.0f} ms ({opened['drawn']} drawn pixels)")
    # A web page saved as index.png, chosen as the new skin: refused, and the wardrobe unchanged.
    saved = call(driver, "get_wardrobe", {})
    driver.script(CHOOSE_SKIN_FILE, "index.png", list(UNREADABLE))
    shown = wait_for("the skin's refusal", lambda: driver.script(
        "return document.querySelector('[data-shown-view=skins] [data-skin-error]')?.textContent"))
    succeeded = driver.script("return !!document.querySelector('[data-shown-view=skins] [data-skin-success]')")
    if shown != NOT_A_SKIN or succeeded:
        raise Failure(f"the skins screen says {shown!r} for a file that is no skin")
    if call(driver, "get_wardrobe", {}) != saved:
        raise Failure("a file that is no skin changed the wardrobe")
    wait_for("the animations to end", lambda: driver.script(SETTLED))
    driver.screenshot(os.path.join(out, "window-skins-refused.png"))
    back()
    if measure:
        measure(driver, open_view, back)

    # The capes dialog's backdrop over the skins screen, in every theme.
    for theme in ("LIGHT", "DARK", "OLED"):
        state = call(driver, "get_launcher_state", {})
        call(driver, "update_launcher_state", {"newState": {**state, "theme": theme}})
        reload_page()
        wait_for(f"the {theme} theme", lambda theme=theme: driver.script(
            "return document.documentElement.dataset.theme === arguments[0]", theme.lower()))
        plain = os.path.join(out, f"window-skins-{theme.lower()}.png")
        skins_screen(plain)
        driver.script("document.querySelector('[data-shown-view=skins] [data-edit-skin]').click()")
        wait_for("the capes dialog", lambda: driver.script(
            "return !!document.querySelector('[role=dialog] [data-capes-dialog]')"
            " && !document.querySelector('[role=dialog] [data-cape-save]:disabled')"))
        wait_for("the animations to end", lambda: driver.script(SETTLED))
        panel = driver.script("const r = document.querySelector('[role=dialog]').getBoundingClientRect();"
                              " return [r.left, r.top, r.width, r.height]")
        dimmed = os.path.join(out, f"window-skins-capes-{theme.lower()}.png")
        driver.screenshot(dimmed)
        with open(plain, "rb") as a, open(dimmed, "rb") as b:
            before, after = (brightness_outside(decode_png(f.read()), panel) for f in (a, b))
        print(f"{theme}: the page around the dialog from {before / 3:.0f} to {after / 3:.0f} of 255")
        if after > 0.6 * before:
            raise Failure(f"in the {theme} theme the backdrop dims the page from {before:.0f} only to {after:.0f}")
        driver.script("document.querySelector('[role=dialog] [data-dialog-close]').click()")
        wait_for("the capes dialog to close", lambda: not driver.script(
            "return !!document.querySelector('[role=dialog]')"))
        back()

    # The player whose skin is no image: the current skin shows the placeholder.
    call(driver, "select_profile", {"id": alex["id"]})
    reload_page()
    open_view("skins")
    wait_for("the current skin's placeholder", lambda: driver.script(
        "return !!document.querySelector('[data-shown-view=skins] [data-skin-placeholder]')"
        " && !document.querySelector('[data-shown-view=skins] [data-skin-canvas]')"))
    no_broken_images(driver)
    driver.script("return new Promise((r) => setTimeout(r, 600))")
    driver.screenshot(os.path.join(out, "window-skins-unreadable.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    return run_window_test(run, args, "kelo-screens-", "screens smoke test passed")


if __name__ == "__main__":
    sys.exit(main())
