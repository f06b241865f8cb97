#!/usr/bin/env python3
"""A copy of the real launcher updates itself from a fixture update service.

Run inside xvfb-run and dbus-run-session. The test makes a minisign key pair, writes the
old and the new build as copies of the launcher with the test's public key and the fixture
server's address in place of the build's (same lengths, so the binaries stay valid: the key
file's unsigned comment is fitted to the build key's length, and the pair drawn is always one
whose comment minisign writes short, as it does for one pair in 256); the new
build also reports the next patch version. The old build, started in a scratch folder, finds
the update at start, downloads it, checks its signature, renames it over itself and
restarts; the new process asks the endpoint with the new version, and a second start is
handed to it through the single-instance socket the old process freed. The page is told the
service's address by the shell, so its availability probe reaches the fixture service too
(which answers it), and the check at start never races a failing probe.
"""
import argparse
import base64
import http.server
import json
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

import play_window
import window_smoke

STEP_TIMEOUT = 240.0


class Failure(window_smoke.Failure):
    pass


def wait_for(what, check, timeout=STEP_TIMEOUT, interval=0.25):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}")


def replace_same_length(data, old, new, what):
    if len(old) != len(new):
        raise Failure(f"{what}: lengths differ ({len(old)} vs {len(new)})")
    count = data.count(old)
    if count == 0:
        raise Failure(f"{what}: {old!r} not found in the launcher")
    return data.replace(old, new)


COMMENT_HEAD = b"untrusted comment:"


def key_id_digits(key_line):
    """The key id as minisign shows it: the little-endian number of bytes 2 to 10, in hex."""
    return base64.b64decode(key_line)[2:10][::-1].hex().upper()


def fitted_public_key(text, length):
    """The public-key file `text` with its untrusted comment written as minisign's own, the key
    id in all 16 digits, then padded or cut to make the file `length` bytes. minisign writes the
    id without its leading zeros, so one key pair in 16 makes a shorter file (one in 256 a
    shorter base64 text); the comment is not signed and the launcher reads past it, so only
    the key line must stay as written."""
    lines = text.split(b"\n")
    if len(lines) != 3 or lines[2] or not lines[0].startswith(COMMENT_HEAD):
        raise Failure(f"not a minisign public-key file: {text!r}")
    key_line = lines[1]
    room = length - len(key_line) - 2
    if room < len(COMMENT_HEAD):
        raise Failure(f"no room for a comment in a key file of {length} bytes")
    comment = COMMENT_HEAD + b" minisign public key " + key_id_digits(key_line).encode()
    return comment[:room].ljust(room, b" ") + b"\n" + key_line + b"\n"


def check_fitted_public_key(length):
    """Key files as minisign writes them for ids with no, one and three leading zeros, and one
    with a longer comment: each fits `length` bytes with its key line unchanged."""
    for leading_zeros in (0, 1, 3, None):
        number = 0xFE134E8565472E41 >> (4 * (leading_zeros or 0))
        key_line = base64.b64encode(b"Ed" + number.to_bytes(8, "little") + bytes(range(32)))
        digits = f"{number:X}" if leading_zeros is not None else "long " * 20
        text = COMMENT_HEAD + b" minisign public key " + digits.encode() + b"\n" + key_line + b"\n"
        fitted = fitted_public_key(text, length)
        lines = fitted.split(b"\n")
        if len(fitted) != length or lines[1] != key_line or not lines[0].startswith(COMMENT_HEAD):
            raise Failure(f"the key file {text!r} fitted as {fitted!r}")


def short_id_key_pair(keys):
    """A key pair whose public-key file minisign writes short enough to shorten its base64 too:
    its key id has two leading zeros or more (one pair in 256; a single one drops one byte of
    113, which base64 still writes in 152 characters). Drawn until one comes, so that every run
    patches such a key in."""
    for _ in range(10000):
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", f"{keys}/key.pub", "-s", f"{keys}/key.sec"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(f"{keys}/key.pub", "rb") as f:
            text = f.read()
        digits = text.split(b"\n")[0].rsplit(b" ", 1)[-1]
        if len(digits) <= 14:
            return text
    raise Failure("minisign made no key id with two leading zeros in 10000 pairs")


class UpdateService:
    """The update endpoint and the package, below a path prefix."""

    def __init__(self, prefix, version, package_path, signature_text):
        self.prefix = prefix
        self.version = version
        self.package_path = package_path
        self.signature = base64.b64encode(signature_text.encode()).decode()
        self.checks = []
        self.probes = 0
        self.lock = threading.Lock()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == service.prefix + "/launcher/update":
                    query = urllib.parse.parse_qs(url.query)
                    current = query.get("current_version", [""])[0]
                    with service.lock:
                        service.checks.append((current, query.get("target", [""])[0]))
                    if current == service.version:
                        self.send_response(204)
                        self.send_header("Content-Length", "0")
                        self.end_headers()
                        return
                    body = ('{"version":"%s","url":"%s","signature":"%s"}' % (
                        service.version, service.base + service.prefix + "/package", service.signature)).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if url.path == service.prefix + "/launcher/config":
                    with service.lock:
                        service.probes += 1
                    body = b"{}"
                    self.send_response(200)
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if url.path == service.prefix + "/package":
                    size = os.path.getsize(service.package_path)
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    with open(service.package_path, "rb") as f:
                        shutil.copyfileobj(f, self.wfile, 1 << 20)
                    return
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        # "localhost": the page's security policy lets it reach local ports by that name.
        self.base = f"http://localhost:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def probe_count(self):
        with self.lock:
            return self.probes

    def checked_versions(self):
        with self.lock:
            return [current for current, _ in self.checks]


def missing_interpreter(data):
    """The program with its ELF interpreter's path changed to one that does not exist: still an
    executable ELF program of this machine, but one that execv cannot start."""
    phoff, = struct.unpack_from("<Q", data, 32)
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    for i in range(phnum):
        at = phoff + i * phentsize
        p_type, = struct.unpack_from("<I", data, at)
        if p_type == 3:  # PT_INTERP
            offset, = struct.unpack_from("<Q", data, at + 8)
            size, = struct.unpack_from("<Q", data, at + 32)
            path = data[offset:offset + size - 1]
            broken = path[:-1] + (b"X" if path[-1:] != b"X" else b"Y")
            return data[:offset] + broken + data[offset + len(broken):]
    raise Failure("the launcher has no ELF interpreter to break")


class World:
    """The fixture service, the old build installed in a scratch folder and the signed new build
    it is offered; `breaks_restart` gives the new build an interpreter that does not exist."""

    def __init__(self, args, work, breaks_restart=False):
        self.work = work
        self.old_version, old_base = args.version, args.api_base
        major, minor, patch = (int(p) for p in self.old_version.split("."))
        self.new_version = f"{major}.{minor}.{patch + 1}"
        if len(self.new_version) != len(self.old_version):
            raise Failure("the next patch version must keep the version's length")

        keys = os.path.join(work, "keys")
        os.makedirs(keys)
        # The key is patched in as the build's is embedded, the base64 of the whole file, so the
        # file must have the build key's length whatever the comment minisign wrote.
        key_file_length = len(base64.b64decode(args.pubkey))
        check_fitted_public_key(key_file_length)
        test_pubkey = base64.b64encode(fitted_public_key(short_id_key_pair(keys), key_file_length))

        # The server's address, padded with a path prefix to the length of the build's base.
        self.service = UpdateService("", self.new_version, os.path.join(work, "new-build"), "")
        service = self.service
        prefix_length = len(old_base) - len(service.base)
        if prefix_length < 2:
            raise Failure(f"the build's API base {old_base!r} is too short to hold {service.base!r}")
        service.prefix = "/" + "p" * (prefix_length - 1)
        fixture_base = service.base + service.prefix

        with open(args.launcher, "rb") as f:
            original = f.read()
        old = replace_same_length(original, args.pubkey.encode(), test_pubkey, "the update key")
        old = replace_same_length(old, old_base.encode(), fixture_base.encode(), "the API base")
        self.new = replace_same_length(old, self.old_version.encode(), self.new_version.encode(), "the version")
        if breaks_restart:
            self.new = missing_interpreter(self.new)
        with open(os.path.join(work, "new-build"), "wb") as f:
            f.write(self.new)
        subprocess.run(["minisign", "-S", "-s", f"{keys}/key.sec", "-m", os.path.join(work, "new-build"),
                        "-t", f"kelo-launcher {self.new_version}"], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "new-build.minisig")) as f:
            service.signature = base64.b64encode(f.read().encode()).decode()

        self.app = os.path.join(work, "app")
        os.makedirs(self.app)
        self.exe = os.path.join(self.app, "kelo-launcher")
        with open(self.exe, "wb") as f:
            f.write(old)
        os.chmod(self.exe, 0o755)

        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, XDG_DATA_HOME=f"{work}/data",
                        XDG_CONFIG_HOME=f"{work}/config", HOME=f"{work}/home", ASAN_OPTIONS="detect_leaks=0")
        os.makedirs(self.env["HOME"])

    def installed(self):
        with open(self.exe, "rb") as f:
            return f.read() == self.new


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def run(args, work):
    world = World(args, work)
    service, exe, env = world.service, world.exe, world.env
    old_version, new_version = world.old_version, world.new_version
    log = open(os.path.join(work, "launcher.log"), "wb")
    process = subprocess.Popen([exe], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        wait_for("the page's availability probe at the fixture service", service.probe_count)
        wait_for("the old build's check", lambda: old_version in service.checked_versions())
        wait_for("the new build's check after the restart", lambda: new_version in service.checked_versions())
        if process.poll() is not None:
            raise Failure(f"the launcher ended with {process.returncode} instead of restarting in place")
        if not world.installed():
            raise Failure("the executable is not the new build")
        if stat.S_IMODE(os.stat(exe).st_mode) != 0o755:
            raise Failure(f"the executable's mode is {oct(os.stat(exe).st_mode)}")
        if os.readlink(f"/proc/{process.pid}/exe") != exe:
            raise Failure(f"the running program is {os.readlink(f'/proc/{process.pid}/exe')}")
        leftovers = [n for n in os.listdir(world.app) if n not in ("kelo-launcher", ".kelo")]
        if leftovers:
            raise Failure(f"files left beside the executable: {leftovers}")
        # A second start reaches the new process through the single-instance socket.
        second = subprocess.run([exe], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=STEP_TIMEOUT)
        if second.returncode != 0:
            raise Failure(f"the second start ended with {second.returncode}")
        if process.poll() is not None:
            raise Failure("the updated launcher ended after the second start")
    finally:
        stop(process)
        log.close()
        service.server.shutdown()


PAGE_TEXT = "return document.body ? document.body.innerText : ''"


def launch_after_failed_restart(driver, world, work):
    """The overlay dismissed, a first run's onboarding, then FakeGame's version launched from the
    fixture mirror: the game must start and end as in any other session."""
    page = play_window.Page(driver)
    page.click('[data-update-overlay="error"] button')
    page.gone("[data-update-overlay]")
    page.one("[data-onboarding] [data-language]")
    page.click("[data-onboarding-next]")
    page.click("[data-onboarding] [data-add-profile]")
    page.type("#offline-name", "Steve")
    page.click('[role="dialog"] button[type="submit"]')
    page.gone('[role="dialog"]')
    page.one("[data-onboarding] [data-profile-selector] [role=combobox]", "Steve")
    page.click("[data-onboarding-next]")
    page.one('[data-onboarding][data-step="2"]')
    page.click("[data-onboarding-next]")
    page.gone("[data-onboarding]")

    game = play_window.GAME
    release = os.path.join(work, "release-game")
    game_dir = os.path.join(world.app, ".kelo", "instances", game)
    os.makedirs(game_dir, exist_ok=True)
    with open(os.path.join(game_dir, "fakegame.txt"), "w") as script:
        script.write(f"print waiting\nwait-for {release}\n")
    page.open("[data-version-selector] [role=combobox]")
    page.type("[data-version-search]", game)
    page.click(f'[data-version-id="{game}"]')
    page.face("idle")
    page.click("[data-launch-button]")
    page.face("running", timeout=180)
    open(release, "w").close()
    page.face("idle", timeout=60)


def run_restart_failure(args, work):
    """The installed update cannot be started: the window stays, the overlay shows why, and the
    launcher still starts a game."""
    world = World(args, work, breaks_restart=True)
    service = world.service
    window_smoke.start_keyring(work)
    mirror, mirror_endpoints = play_window.start_mirror(args.mirror, work)
    # Every outside host on the mirror but the maker's service, which the update service plays.
    with open(mirror_endpoints) as f:
        overrides = json.load(f)
    overrides["api"] = service.base + service.prefix
    endpoints = os.path.join(work, "endpoints.json")
    with open(endpoints, "w") as f:
        json.dump(overrides, f)
    log_file = os.path.join(work, "launcher.log")
    pid_file = os.path.join(work, "launcher.pid")
    # The driver starts this wrapper, which keeps the launcher's output and process id.
    wrapper = os.path.join(work, "launcher.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                + "".join(f"export {k}='{world.env[k]}'\n"
                          for k in ("XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME", "ASAN_OPTIONS"))
                + f"echo $$ > '{pid_file}'\n"
                + f"exec '{world.exe}' \"$@\" 2>>'{log_file}'\n")
    os.chmod(wrapper, stat.S_IRWXU)

    driver = window_smoke.WebDriver(window_smoke.free_port())
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={driver.base.rsplit(':', 1)[1]}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
    try:
        window_smoke.wait_for("the WebDriver", lambda: driver.request("GET", "/status", timeout=5).get("ready"))
        driver.start(wrapper, ["--automation", "--endpoints", endpoints])
        wait_for("the old build's check", lambda: world.old_version in service.checked_versions())
        wait_for("the update's installation", world.installed)
        # The overlay's error phase shows the shell's message as its status line.
        window_smoke.wait_for("the overlay's error",
                              lambda: "could not restart itself" in driver.script(PAGE_TEXT), timeout=STEP_TIMEOUT)
        with open(pid_file) as f:
            pid = int(f.read().strip())
        if not os.path.exists(f"/proc/{pid}"):
            raise Failure("the launcher ended after the failed restart")
        if os.readlink(f"/proc/{pid}/exe") == world.exe:
            raise Failure("the broken build runs")
        if world.new_version in service.checked_versions():
            raise Failure("a new build asked the endpoint")
        launch_after_failed_restart(driver, world, work)
    finally:
        try:
            driver.request("DELETE", driver.s(""), timeout=30)
        except (window_smoke.Failure, OSError):
            pass
        if os.path.exists(pid_file):
            try:
                os.kill(int(open(pid_file).read().strip()), signal.SIGTERM)
            except (ProcessLookupError, ValueError):
                pass
        os.killpg(driver_process.pid, signal.SIGTERM)
        driver_process.wait(timeout=30)
        service.server.shutdown()
        mirror.terminate()
        try:
            mirror.wait(timeout=10)
        except subprocess.TimeoutExpired:
            mirror.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--pubkey", required=True)
    parser.add_argument("--api-base", required=True)
    parser.add_argument("--restart-fails", action="store_true",
                        help="the installed update cannot be started: the window must stay, say so and launch")
    parser.add_argument("--mirror", help="the fixture mirror program, for the launch after a failed restart")
    args = parser.parse_args()

    if args.restart_fails:
        return window_smoke.run_window_test(run_restart_failure, args, "kelo-update-",
                                            "failed-restart test passed")
    return window_smoke.run_window_test(run, args, "kelo-update-", "self-update test passed")


if __name__ == "__main__":
    sys.exit(main())
