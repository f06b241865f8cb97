#!/usr/bin/env python3
"""A copy of the real launcher updates itself from a fixture update service.

Run inside xvfb-run and dbus-run-session. The test makes a minisign key pair, writes the
old and the new build as copies of the launcher with the test's public key and the fixture
server's address in place of the build's (same lengths, so the binaries stay valid); the new
build also reports the next patch version. The old build, started in a scratch folder, finds
the update at start, downloads it, checks its signature, renames it over itself and
restarts; the new process asks the endpoint with the new version, and a second start is
handed to it through the single-instance socket the old process freed.
"""
import argparse
import base64
import http.server
import os
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
import urllib.parse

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


class UpdateService:
    """The update endpoint and the package, below a path prefix."""

    def __init__(self, prefix, version, package_path, signature_text):
        self.prefix = prefix
        self.version = version
        self.package_path = package_path
        self.signature = base64.b64encode(signature_text.encode()).decode()
        self.checks = []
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
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def checked_versions(self):
        with self.lock:
            return [current for current, _ in self.checks]


def run(args, work):
    old_version, old_base = args.version, args.api_base
    major, minor, patch = (int(p) for p in old_version.split("."))
    new_version = f"{major}.{minor}.{patch + 1}"
    if len(new_version) != len(old_version):
        raise Failure("the next patch version must keep the version's length")

    keys = os.path.join(work, "keys")
    os.makedirs(keys)
    subprocess.run(["minisign", "-G", "-W", "-p", f"{keys}/key.pub", "-s", f"{keys}/key.sec"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(f"{keys}/key.pub", "rb") as f:
        test_pubkey = base64.b64encode(f.read())

    # The server's address, padded with a path prefix to the length of the build's base.
    service = UpdateService("", new_version, os.path.join(work, "new-build"), "")
    prefix_length = len(old_base) - len(service.base)
    if prefix_length < 2:
        raise Failure(f"the build's API base {old_base!r} is too short to hold {service.base!r}")
    service.prefix = "/" + "p" * (prefix_length - 1)
    fixture_base = service.base + service.prefix

    with open(args.launcher, "rb") as f:
        original = f.read()
    old = replace_same_length(original, args.pubkey.encode(), test_pubkey, "the update key")
    old = replace_same_length(old, old_base.encode(), fixture_base.encode(), "the API base")
    new = replace_same_length(old, old_version.encode(), new_version.encode(), "the version")
    with open(os.path.join(work, "new-build"), "wb") as f:
        f.write(new)
    subprocess.run(["minisign", "-S", "-s", f"{keys}/key.sec", "-m", os.path.join(work, "new-build"),
                    "-t", f"kelo-launcher {new_version}"], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "new-build.minisig")) as f:
        service.signature = base64.b64encode(f.read().encode()).decode()

    app = os.path.join(work, "app")
    os.makedirs(app)
    exe = os.path.join(app, "kelo-launcher")
    with open(exe, "wb") as f:
        f.write(old)
    os.chmod(exe, 0o755)

    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=f"{work}/data",
               XDG_CONFIG_HOME=f"{work}/config", HOME=f"{work}/home", ASAN_OPTIONS="detect_leaks=0")
    os.makedirs(env["HOME"])
    log = open(os.path.join(work, "launcher.log"), "wb")
    process = subprocess.Popen([exe], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        wait_for("the old build's check", lambda: old_version in service.checked_versions())
        wait_for("the new build's check after the restart", lambda: new_version in service.checked_versions())
        if process.poll() is not None:
            raise Failure(f"the launcher ended with {process.returncode} instead of restarting in place")
        with open(exe, "rb") as f:
            if f.read() != new:
                raise Failure("the executable is not the new build")
        if stat.S_IMODE(os.stat(exe).st_mode) != 0o755:
            raise Failure(f"the executable's mode is {oct(os.stat(exe).st_mode)}")
        if os.readlink(f"/proc/{process.pid}/exe") != exe:
            raise Failure(f"the running program is {os.readlink(f'/proc/{process.pid}/exe')}")
        leftovers = [n for n in os.listdir(app) if n not in ("kelo-launcher", ".kelo")]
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
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        log.close()
        service.server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--pubkey", required=True)
    parser.add_argument("--api-base", required=True)
    args = parser.parse_args()

    return window_smoke.run_window_test(run, args, "kelo-update-", "self-update test passed")


if __name__ == "__main__":
    sys.exit(main())
