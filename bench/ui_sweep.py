#!/usr/bin/env python3
"""Screenshots of every view and dialog of the real launcher window, in every theme and size.

  ui_sweep.py --launcher PATH --out DIR [--mirror PATH] [--themes dark,light,oled]
              [--sizes 1280x800,900x600] [--only NAME,...]
      (inside tests/tools/xvfb-session.sh) DIR/<size>-<theme>-<name>.png for: the first-run
      welcome's three steps; the play screen with an instance and two profiles, its profile and
      version lists open; the add-profile (both kinds), create-instance (and its version list),
      delete-confirm and account dialogs; the notice of profiles that cannot be read and its discard confirmation; the content browser with results, a project's details, the
      installed tab, a search without results and the service down; the skins screen and its capes
      dialog; the screenshots screen and the viewer; each settings tab; and the update panel while
      it downloads and after the download failed.

A fixture service of its own on 127.0.0.1 plays the maker's service (its availability probe,
content search, project and versions, the update check and a package that stalls, then breaks
off) and the skin images; a copy of the launcher has the build's service address replaced by it
(same length) so that its updater asks it too. With --mirror (kelo-fixture-mirror, built with the
tests) the game's version list and installs come from the fixture mirror, so the create-instance
dialog lists a version. The day is set out of season, so no seasonal layer differs between runs.
Nothing here fails on what it sees: the pictures are for a person to look at.
"""
import argparse
import base64
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
import window_smoke as w  # noqa: E402
from play_window import Page, start_mirror  # noqa: E402
from screens_smoke import png, skin_pixel  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
THEMES = ("dark", "light", "oled")
SIZES = ((1280, 800), (900, 600))
OUT_OF_SEASON = "2026-06-01T12:00:00"
INSTANCE = "sweep-fabric"
NO_HITS = "nothing-matches-this"
SETTLE = "return new Promise((r) => setTimeout(r, arguments[0] || 500))"
SHOWN = "return !!document.querySelector('[data-shown-view=\"' + arguments[0] + '\"] [data-view=\"' + arguments[0] + '\"]')"


def build_api_base():
    """The maker's service address the release build carries (cmake/Endpoints.cmake)."""
    text = open(os.path.join(TOP, "cmake", "Endpoints.cmake")).read()
    return re.search(r'set\(KELO_ENDPOINT_api "([^"]+)"', text).group(1)


def search_hits(query):
    if query == NO_HITS:
        return {"hits": []}
    names = ["Sodium", "Lithium", "Iris Shaders", "Fabric API", "Mod Menu", "Cloth Config"]
    hits = []
    for i in range(50):
        name = names[i] if i < len(names) else f"{names[i % len(names)]} Addon {i}"
        if query:
            name = f"{query} result {i}"
        hits.append({
            "id": "sodium" if i == 0 else f"project-{i}", "provider": "modrinth",
            "slug": "sodium" if i == 0 else f"project-{i}", "name": name, "author": "sweep",
            "description": f"{name}: a longer description of what this project changes in the game, "
                           "as authors write them, over more than one line of the card",
            "icon_url": "", "categories": ["optimization"] if i % 2 else ["utility", "library"],
            "downloads": 1_000_000 - i * 1000, "follows": 100 + i,
        })
    return {"hits": hits}


PROJECT_BODY = ("# Sodium\n\nA modern rendering engine for the game which greatly improves frame rates.\n\n"
                "## Features\n\n- Faster chunk building\n- Smoother frame times\n- Fewer stutters\n\n"
                + "Fast and compatible. " * 80)


class Service:
    """The maker's service below `prefix` and the skin images below /skin-images, on localhost."""

    def __init__(self, package_signature):
        self.prefix = ""
        self.offline = False
        self.offer_update = False
        self.signature = base64.b64encode(package_signature.encode()).decode()
        self.release = threading.Event()
        service = self
        skin = png(64, 64, skin_pixel)

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self, status, body=b"", kind="application/json"):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                path = url.path
                query = urllib.parse.parse_qs(url.query)
                if path.startswith("/skin-images/"):
                    return self.answer(200, skin, "image/png")
                if not path.startswith(service.prefix):
                    return self.answer(404)
                path = path[len(service.prefix):]
                if path == "/launcher/config":
                    return self.answer(503) if service.offline else self.answer(200, b'{"ads":false}')
                if service.offline:
                    return self.answer(503)
                if path == "/launcher/update":
                    if not service.offer_update:
                        return self.answer(204)
                    body = {"version": "9.9.9", "url": service.base + service.prefix + "/package",
                            "signature": service.signature}
                    return self.answer(200, json.dumps(body).encode())
                if path == "/package":
                    # Two fifths of the package, then nothing until released, then the connection ends.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Length", str(10 << 20))
                    self.end_headers()
                    self.wfile.write(b"\0" * (4 << 20))
                    self.wfile.flush()
                    service.release.wait(120)
                    self.close_connection = True
                    return None
                if path == "/launcher/content/search":
                    return self.answer(200, json.dumps(search_hits(query.get("query", [""])[0])).encode())
                if path == "/launcher/content/project":
                    return self.answer(200, json.dumps({
                        "name": "Sodium", "slug": "sodium", "description": "A modern rendering engine",
                        "body": PROJECT_BODY, "categories": ["optimization"], "downloads": 1_000_000,
                        "followers": 2_500}).encode())
                if path == "/launcher/content/versions":
                    return self.answer(200, json.dumps({"versions": [{
                        "id": "v-1", "name": "Sodium 0.6", "version_number": "0.6.0",
                        "download_url": service.base + "/none/sodium.jar", "file_name": "sodium-0.6.0.jar",
                        "sha1": "0" * 40}]}).encode())
                return self.answer(404)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        # "localhost": the page's security policy lets it reach local ports by that name.
        self.base = f"http://localhost:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def api(self):
        return self.base + self.prefix


def signed_nothing(work):
    """A minisign signature of a file that is not the package: it reads, and fails only at the end."""
    keys = os.path.join(work, "keys")
    os.makedirs(keys)
    subprocess.run(["minisign", "-G", "-W", "-p", f"{keys}/key.pub", "-s", f"{keys}/key.sec"], check=True,
                   stdout=subprocess.DEVNULL)
    with open(f"{keys}/file", "wb") as f:
        f.write(b"not the package")
    subprocess.run(["minisign", "-S", "-s", f"{keys}/key.sec", "-m", f"{keys}/file"], check=True,
                   stdout=subprocess.DEVNULL)
    return open(f"{keys}/file.minisig").read()


def patched_launcher(launcher, work, service):
    """A copy of the launcher whose build-time service address is the fixture service's."""
    old = build_api_base().encode()
    data = open(launcher, "rb").read()
    pad = len(old) - len(service.base)
    if pad < 2 or old not in data:
        print("the build's service address cannot be replaced: the update panel is not shown", file=sys.stderr)
        return launcher, False
    service.prefix = "/" + "p" * (pad - 1)
    copy = os.path.join(work, "patched", "kelo-launcher")
    os.makedirs(os.path.dirname(copy))
    with open(copy, "wb") as f:
        f.write(data.replace(old, service.api().encode()))
    os.chmod(copy, 0o755)
    return copy, True


def endpoints_file(work, service, mirror_endpoints):
    """Every outside host on the mirror (or nowhere), the maker's service and skin images here."""
    overrides = json.load(open(mirror_endpoints)) if mirror_endpoints else {}
    for key in ("skin_images", "skins_by_name"):
        overrides[key] = service.base + "/skin-images"
    overrides["api"] = service.api()
    if not mirror_endpoints:
        for key in ("manifest", "libraries", "resources", "session_server", "forge_files", "forge_maven",
                    "neoforge_maven", "fabric_meta", "fabric_maven", "quilt_meta", "quilt_maven", "adoptium",
                    "gpu_driver"):
            overrides[key] = service.base + "/none/" + key
    path = os.path.join(work, "endpoints.json")
    with open(path, "w") as f:
        json.dump(overrides, f)
    return path


def call(driver, command, args):
    answer = driver.async_script(w.CALL, command, args)["answer"]
    if answer.get("ok") is not True:
        raise w.Failure(f"{command} answered {answer}")
    return answer.get("value")


def seed(driver):
    """Two offline profiles, one wearing a saved skin; a Fabric instance, selected; ten screenshots."""
    profiles = call(driver, "add_offline_profile", {"username": "Steve"})
    steve = profiles[0]["id"]
    call(driver, "add_offline_profile", {"username": "Notch_the_Build"})
    call(driver, "select_profile", {"id": steve})
    skin = call(driver, "add_skin_to_wardrobe", {"fileBytes": list(png(64, 64, skin_pixel)), "name": "bands",
                                                 "slim": False, "profileId": steve})
    call(driver, "apply_skin", {"profileId": steve, "skinId": skin["id"]})
    data = call(driver, "get_storage_usage", {})["appDirectory"]
    record = json.dumps({"id": INSTANCE, "name": INSTANCE, "inheritsFrom": "1.21.1", "gameVersion": "1.21.1",
                         "type": "custom", "loader": "fabric", "loaderVersion": "0.16.9"})
    for folder, name in ((os.path.join(data, "versions", INSTANCE), f"{INSTANCE}.json"),
                         (os.path.join(data, "instances", INSTANCE), "instance.json")):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "w") as f:
            f.write(record)
    os.makedirs(os.path.join(data, "instances", INSTANCE, "mods"), exist_ok=True)
    shots = os.path.join(data, "screenshots")
    os.makedirs(shots, exist_ok=True)
    # The newest at a game window's size, so that the viewer shows one scaled down.
    for i in range(10):
        width, height = (1280, 720) if i == 9 else (160, 90)
        with open(os.path.join(shots, f"2026-03-{i + 1:02d}_12.00.00.png"), "wb") as f:
            f.write(png(width, height, lambda x, y, i=i: (20 * i, (60 + x) % 256, (90 + y) % 256, 255)))
        os.utime(f.name, (1_770_000_000 + i * 3600,) * 2)
    call(driver, "select_version", {"id": INSTANCE})


class Sweep:
    def __init__(self, driver, out, only, service, updates):
        self.driver = driver
        self.page = Page(driver)
        self.out = out
        self.only = only
        self.service = service
        self.updates = updates
        self.prefix = ""
        self.taken = 0

    def wanted(self, name):
        return not self.only or name in self.only

    def shot(self, name):
        w.wait_for("the animations to end", lambda: self.driver.script(w.SETTLED))
        self.driver.script(SETTLE, 300)
        self.driver.screenshot(os.path.join(self.out, f"{self.prefix}-{name}.png"))
        self.taken += 1

    def js(self, source, *args):
        return self.driver.script(source, *args)

    def click_js(self, css):
        w.wait_for(css, lambda: self.js("const e = document.querySelector(arguments[0]); if (e) e.click(); return !!e;",
                                        css))

    def escape(self):
        self.driver.request("POST", self.driver.s("/actions"), {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})

    def gone(self, css):
        w.wait_for(f"{css} to go", lambda: not self.js("return !!document.querySelector(arguments[0])", css))

    def reload(self, welcome=False):
        flag = "localStorage.removeItem('hasCompletedOnboarding');" if welcome else \
            "localStorage.setItem('hasCompletedOnboarding', 'true');"
        self.js("window.__sweepOldPage = true;" + flag + "location.reload();")
        w.wait_for("the interface", lambda: self.js(
            "return !window.__sweepOldPage && !!document.querySelector('[data-topbar=settings]')"))
        w.wait_for("the seasonal clock", lambda: self.js(
            f"return !!window.__KELO_CLOCK__ && (window.__KELO_CLOCK__.set('{OUT_OF_SEASON}'), true)"))
        if not welcome:
            w.wait_for("the play screen", lambda: self.js(SHOWN, "dashboard"))

    def open_view(self, name):
        self.click_js(f'[data-topbar="{name}"]')
        w.wait_for(f"the {name} screen", lambda: self.js(SHOWN, name))

    def back(self):
        self.click_js("[data-shown-view]:not([data-shown-view=dashboard]) [data-view-close]")
        w.wait_for("the play screen", lambda: self.js(SHOWN, "dashboard"))

    def dialog(self, name, trigger, inside=None):
        """Opens a dialog with `trigger`, photographs it, `inside` if given, and closes it."""
        if not self.wanted(name):
            return
        self.page.click(trigger)
        self.page.one('[role="dialog"]')
        self.shot(name)
        if inside:
            inside()
        self.js("document.querySelector('[role=dialog] [data-dialog-close]')?.click()")
        self.gone('[role="dialog"]')

    def welcome(self):
        if not any(self.wanted(f"welcome-{i}") for i in range(3)):
            return
        self.reload(welcome=True)
        for step in range(3):
            self.page.one(f'[data-onboarding][data-step="{step}"]')
            self.shot(f"welcome-{step}")
            self.page.click("[data-onboarding] [data-onboarding-next]")
        self.gone("[data-onboarding]")
        w.wait_for("the play screen", lambda: self.js(SHOWN, "dashboard"))

    def play(self):
        self.page.one("[data-instance-actions]")
        if self.wanted("play"):
            self.shot("play")
        if self.wanted("play-profiles"):
            self.page.open("[data-profile-selector] [role=combobox]")
            self.js(SETTLE, 400)
            self.shot("play-profiles")
            self.escape()
            self.gone("[data-profile-selector] [aria-expanded=true]")
        if self.wanted("play-versions"):
            self.page.open("[data-version-selector] [role=combobox]")
            self.js(SETTLE, 400)
            self.shot("play-versions")
            self.escape()
            self.gone("[data-version-selector] [aria-expanded=true]")

        def version_list():
            if self.wanted("create-instance-versions"):
                self.page.open("[data-select=game-version] [role=combobox]")
                self.js(SETTLE, 400)
                self.shot("create-instance-versions")
                self.escape()
                self.js(SETTLE, 300)
                if not self.js("return !!document.querySelector('[role=dialog]')"):
                    self.page.click("[data-create-instance]")
                    self.page.one('[role="dialog"]')

        def premium():
            if self.wanted("add-profile-premium"):
                self.click_js('[role=dialog] [data-profile-kind="premium"]')
                self.js(SETTLE, 400)
                self.shot("add-profile-premium")

        self.dialog("add-profile", "[data-add-profile]", premium)
        self.dialog("create-instance", "[data-create-instance]", version_list)
        self.dialog("delete-confirm", "[data-delete-instance]")
        if self.wanted("account"):
            self.page.click('[data-topbar="account"]')
            self.page.one('[role="dialog"]')
            self.shot("account")
            self.js("document.querySelector('[role=dialog] [data-dialog-close]')?.click()")
            self.gone('[role="dialog"]')
        if self.wanted("profiles-notice") or self.wanted("profiles-discard"):
            self.js("window.__KELO_IPC__.emit('profiles-unreadable', JSON.stringify(arguments[0]))",
                    "Algunos perfiles no se pueden leer ahora: el llavero del sistema está bloqueado. "
                    "Se conservan y volverán cuando su clave esté disponible.")
            self.page.one("[data-profiles-notice]")
            self.shot("profiles-notice")
            if self.wanted("profiles-discard"):
                self.click_js("[data-profiles-notice] [data-discard]")
                self.page.one('[role="dialog"]')
                self.shot("profiles-discard")
                self.escape()
                self.gone('[role="dialog"]')
            self.js("document.querySelector('[data-profiles-notice] button[aria-label]')?.click()")
            self.gone("[data-profiles-notice]")

    def content(self):
        names = ("content", "content-project", "content-installed", "content-empty")
        if not any(self.wanted(n) for n in names):
            return
        self.open_view("content")
        self.page.one("[data-hit]")
        if self.wanted("content"):
            self.shot("content")
        if self.wanted("content-project"):
            self.click_js("[data-hit]")
            self.page.one("[data-project-body]")
            self.shot("content-project")
            self.click_js("[data-back-to-results]")
            self.page.one("[data-hit]")
        if self.wanted("content-installed"):
            self.click_js('[data-segment="installed"]')
            self.js(SETTLE, 600)
            self.shot("content-installed")
            self.click_js('[data-segment="browse"]')
            self.page.one("[data-hit]")
        if self.wanted("content-empty"):
            self.page.type("[data-search]", NO_HITS)
            self.click_js("[data-search-submit]")
            self.page.one("[data-search-empty]")
            self.shot("content-empty")
        self.back()

    def content_offline(self):
        if not self.wanted("content-offline"):
            return
        self.service.offline = True
        try:
            self.reload()
            self.open_view("content")
            self.page.one("[data-offline]")
            self.shot("content-offline")
            self.back()
        finally:
            self.service.offline = False
        self.reload()

    def skins(self):
        if not (self.wanted("skins") or self.wanted("capes")):
            return
        self.open_view("skins")
        w.wait_for("the player", lambda: self.js("return !!document.querySelector('[data-view=skins] [data-skin-canvas]')"))
        self.js(SETTLE, 1200)
        if self.wanted("skins"):
            self.shot("skins")
        if self.wanted("capes"):
            self.page.click("[data-shown-view=skins] [data-edit-skin]")
            self.page.one("[role=dialog] [data-capes-dialog]")
            self.js(SETTLE, 800)
            self.shot("capes")
            self.js("document.querySelector('[role=dialog] [data-dialog-close]').click()")
            self.gone('[role="dialog"]')
        self.back()

    def screenshots(self):
        if not (self.wanted("screenshots") or self.wanted("screenshot-viewer")):
            return
        self.open_view("screenshots")
        w.wait_for("the tiles", lambda: self.js("return document.querySelectorAll('[data-screenshot]').length > 0"))
        self.js(SETTLE, 600)
        if self.wanted("screenshots"):
            self.shot("screenshots")
        if self.wanted("screenshot-viewer"):
            self.page.click("[data-screenshot]")
            self.page.one("[data-screenshot-viewer]")
            self.js(SETTLE, 600)
            self.shot("screenshot-viewer")
            self.escape()
            self.gone("[data-screenshot-viewer]")
        self.back()

    def settings(self):
        tabs = ("appearance", "features", "behavior", "language", "java", "window", "hooks", "resources")
        if not any(self.wanted(f"settings-{t}") for t in tabs):
            return
        self.open_view("settings")
        for tab in tabs:
            if not self.wanted(f"settings-{tab}"):
                continue
            self.click_js(f"[data-tab={tab}]")
            w.wait_for(f"the {tab} tab", lambda tab=tab: self.js(
                f"return !!document.querySelector('[data-tab-panel={tab}]')"))
            if tab == "java":
                # The runtimes are looked for each time the tab opens.
                try:
                    w.wait_for("the Java runtimes", lambda: self.js(
                        "return document.querySelectorAll('[data-runtime]').length > 1"
                        " || !!document.querySelector('[data-no-java]')"), timeout=10)
                except w.Failure:
                    pass
            self.js(SETTLE, 700)
            self.shot(f"settings-{tab}")
        self.back()

    def update_panel(self):
        if not self.updates or not (self.wanted("update") or self.wanted("update-failed")):
            return
        self.service.release.clear()
        self.service.offer_update = True
        try:
            self.reload()
            w.wait_for("the update panel", lambda: self.js(
                "return document.querySelector('[data-update-overlay=downloading] [data-update-progress]')"
                "?.textContent !== '0%' && !!document.querySelector('[data-update-overlay=downloading]')"))
            self.shot("update")
            self.service.release.set()
            self.page.one("[data-update-overlay=error]")
            self.shot("update-failed")
            self.click_js("[data-update-overlay=error] button")
            self.gone("[data-update-overlay]")
        finally:
            self.service.offer_update = False
            self.service.release.set()

    def all(self, label):
        self.prefix = label
        self.welcome()
        self.reload()
        self.play()
        self.content()
        self.skins()
        self.screenshots()
        self.settings()
        self.content_offline()
        self.update_panel()


def run(args, work):
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    service = Service(signed_nothing(work))
    launcher, updates = patched_launcher(os.path.abspath(args.launcher), work, service)
    mirror = None
    mirror_endpoints = None
    if args.mirror:
        mirror, mirror_endpoints = start_mirror(args.mirror, work)
    try:
        endpoints = endpoints_file(work, service, mirror_endpoints)
        home = w.start_keyring(work)
        with w.launcher_window(launcher, work, exports=f"HOME='{home}'", arguments=f"--endpoints '{endpoints}'") as driver:
            w.wait_for("the interface", lambda: driver.script("return !!document.querySelector('[data-topbar=settings]')"))
            seed(driver)
            sweep = Sweep(driver, out, set(args.only.split(",")) if args.only else set(), service, updates)
            started = time.monotonic()
            for width, height in args.sizes:
                driver.request("POST", driver.s("/window/rect"), {"width": width, "height": height})
                # The window manager may keep some of the screen: at most the size asked.
                size = w.wait_for(f"a page of at most {width} x {height}", lambda: driver.script(
                    "return innerWidth <= arguments[0] && innerHeight <= arguments[1] && [innerWidth, innerHeight]",
                    width, height))
                time.sleep(1)
                size = driver.script("return [innerWidth, innerHeight]")
                for theme in args.themes:
                    state = call(driver, "get_launcher_state", {})
                    call(driver, "update_launcher_state", {"newState": {**state, "theme": theme.upper()}})
                    sweep.all(f"{size[0]}x{size[1]}-{theme}")
                    print(f"{size[0]} x {size[1]}, {theme}: {sweep.taken} pictures so far", flush=True)
            print(f"{sweep.taken} pictures in {time.monotonic() - started:.0f} s in {out}")
    finally:
        if mirror:
            mirror.terminate()
            mirror.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--mirror")
    parser.add_argument("--themes", default=",".join(THEMES), type=lambda v: v.split(","))
    parser.add_argument("--sizes", default=",".join(f"{a}x{b}" for a, b in SIZES),
                        type=lambda v: [tuple(int(n) for n in s.split("x")) for s in v.split(",")])
    parser.add_argument("--only", default="", help="names of the pictures to take, comma-separated")
    args = parser.parse_args()
    return w.run_window_test(run, args, "kelo-sweep-", "sweep done")


if __name__ == "__main__":
    sys.exit(main())
