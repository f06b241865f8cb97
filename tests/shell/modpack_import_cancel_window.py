#!/usr/bin/env python3
"""A modpack import cancelled in the real window's create-instance dialog once its last slice is in.

Run inside xvfb-run and dbus-run-session. Each pack's mods come from a server on 127.0.0.1 that
holds one of them halfway until the test lets it go, so the import is under way when the dialog
is left: once by its Cancel button, once by the close button of its header. Either way the dialog
closes at once and leaves the page usable; once the held file goes on, the import ends, no
instance of it is listed or left on disk (instance, version folder, staging file) and the
selection is unchanged. Screenshots of the dialog during the import and of the page after it go
to --out.
"""
import argparse
import hashlib
import http.server
import json
import os
import sys
import threading
import zipfile

from window_smoke import CALL, Failure, launcher_window, run_window_test, settled_screenshot, wait_for

MOD = b"m" * 65536


class ModServer(http.server.ThreadingHTTPServer):
    """Serves /<name>.jar; /held-<n>.jar sends half its body, then waits for `release`."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), ModHandler)
        self.asked = set()
        self.release = threading.Event()

    def url(self, name):
        return f"http://127.0.0.1:{self.server_address[1]}/{name}.jar"


class ModHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = self.path.strip("/").removesuffix(".jar")
        self.server.asked.add(name)
        self.send_response(200)
        self.send_header("Content-Type", "application/java-archive")
        self.send_header("Content-Length", str(len(MOD)))
        self.end_headers()
        try:
            if name.startswith("held-"):
                self.wfile.write(MOD[:len(MOD) // 2])
                self.wfile.flush()
                self.server.release.wait(timeout=240)
                self.wfile.write(MOD[len(MOD) // 2:])
            else:
                self.wfile.write(MOD)
        except OSError:
            pass  # the launcher let go of a cancelled file

    def log_message(self, *args):
        pass


def write_pack(path, server, held):
    files = []
    for name in ("first", held, "last"):
        files.append({"path": f"mods/{name}.jar", "downloads": [server.url(name)],
                      "hashes": {"sha1": hashlib.sha1(MOD).hexdigest()}})
    index = {"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "Held Pack",
             "files": files, "dependencies": {"minecraft": "1.20.1"}}
    with zipfile.ZipFile(path, "w") as pack:
        pack.writestr("modrinth.index.json", json.dumps(index))
        pack.writestr("overrides/config/a.txt", "a")


def choose_pack(driver, pack):
    driver.script("document.querySelector('[data-create-instance]').click()")
    chooser = wait_for("the file chooser", lambda: driver.request(
        "POST", driver.s("/element"), {"using": "css selector", "value": "[data-import-file]"}))
    element = next(iter(chooser.values()))
    driver.script("document.querySelector('[data-import-file]').classList.remove('hidden')")
    driver.request("POST", driver.s(f"/element/{element}/value"), {"text": pack})
    # Hidden again, so that the screenshots show the dialog as the player sees it.
    driver.script("document.querySelector('[data-import-file]').classList.add('hidden')")


def state(driver):
    return driver.async_script(CALL, "get_launcher_state", {})["answer"]["value"]


def listed(driver):
    versions = driver.async_script(CALL, "get_versions", {})["answer"]["value"]
    return [entry["id"] for entry in versions if entry.get("isLocal")]


def cancel_import(driver, work, data_dir, way, selector, out):
    server = ModServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        held = f"held-{way}"
        pack = os.path.join(work, f"Held {way}.mrpack")
        instance_id = f"held-{way}"
        write_pack(pack, server, held)
        selected = state(driver).get("selectedVersionId")
        choose_pack(driver, pack)
        instance = os.path.join(data_dir, "instances", instance_id)
        # Every slice is in and the import is at its second file.
        wait_for("the import at its held file", lambda: held in server.asked, timeout=120)
        if not os.path.exists(os.path.join(instance, "mods", "first.jar")):
            raise Failure("the import is not under way")
        if driver.script(f"return document.querySelector('{selector}')?.disabled ?? true"):
            raise Failure(f"{way}: the button is not there or disabled during the import")
        settled_screenshot(driver, os.path.join(out, f"import-cancel-{way}-during.png"))
        driver.script(f"document.querySelector('{selector}').click()")
        wait_for("the dialog to close", lambda: driver.script("return !document.querySelector('[role=dialog]')"))
        if not driver.script("return !document.querySelector('[inert]')"):
            raise Failure(f"{way}: the page stays inert after the dialog closed")
        server.release.set()
        wait_for("the cancelled import's end", lambda: not os.path.exists(instance), timeout=120)
        versions = os.path.join(data_dir, "versions", instance_id)
        if os.path.exists(versions):
            raise Failure(f"{way}: the cancelled import's version folder stayed")
        instances = os.path.join(data_dir, "instances")
        left = [name for name in os.listdir(instances) if name.startswith(".modpack-upload.")]
        if left:
            raise Failure(f"{way}: the upload's staging file stayed: {left}")
        if "last" in server.asked:
            raise Failure(f"{way}: the import went on to a file after the cancel")
        if instance_id in listed(driver):
            raise Failure(f"{way}: the cancelled import is listed")
        now = state(driver).get("selectedVersionId")
        if now != selected:
            raise Failure(f"{way}: the cancel changed the selection from {selected} to {now}")
        settled_screenshot(driver, os.path.join(out, f"import-cancel-{way}-after.png"))
        print(f"{way} during the import closed the dialog and left no instance")
    finally:
        server.release.set()
        server.shutdown()
        server.server_close()


def run(args, work):
    os.makedirs(args.out, exist_ok=True)
    with launcher_window(args.launcher, work) as driver:
        driver.script("window.__keloOldPage = true; localStorage.setItem('hasCompletedOnboarding', 'true');"
                      " location.reload();")
        wait_for("the play area", lambda: driver.script(
            "return !window.__keloOldPage && !!document.querySelector('[data-create-instance]')"))
        data_dir = driver.async_script(CALL, "get_storage_usage", {})["answer"]["value"]["appDirectory"]
        cancel_import(driver, work, data_dir, "cancel", "[data-create-cancel]", args.out)
        cancel_import(driver, work, data_dir, "close", "[data-dialog-close]", args.out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-import-cancel-", "modpack import cancel window test passed")


if __name__ == "__main__":
    sys.exit(main())
