#!/usr/bin/env python3
"""A large modpack imported through the real window's create-instance dialog.

Run inside xvfb-run and dbus-run-session. The test writes a Modrinth pack whose overrides hold
one file of --pack-mib MiB of random bytes, chooses it in the dialog's file chooser and waits
for the new instance to be selected; the pack's file must be in the instance and the upload's
staging file gone. Then it chooses a second pack and presses Cancel two seconds into its upload:
ten seconds later no instance of it exists, no staging file is left and the selection is unchanged. The page's web process's growth meanwhile (its peak resident size against its
size before the import) and the launcher's own are printed. The page sends the file in slices of
a few MiB, one call each, so it grows by a fraction of the pack (reading the file whole cost
four times the pack, as the engine copies a request body); above two and a half times the pack
the test fails. The back end stages the slices in a file and imports from there, so the launcher
grows by a few slices; above half the pack (the archive held whole) it fails. Freed memory goes
straight back to the sanitizer's allocator here, so that its quarantine does not count.
"""
import argparse
import json
import os
import sys
import time
import zipfile

from window_smoke import CALL, Failure, launcher_window, run_window_test, wait_for

MIB = 1 << 20


def write_pack(path, size):
    index = {"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "Big Pack",
             "files": [], "dependencies": {"minecraft": "1.20.1"}}
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as pack:
        pack.writestr("modrinth.index.json", json.dumps(index))
        with pack.open("overrides/big.bin", "w", force_zip64=True) as big:
            left = size
            while left:
                chunk = os.urandom(min(left, 8 * MIB))
                big.write(chunk)
                left -= len(chunk)


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise Failure(f"no {field} for process {pid}")


def launcher_process(launcher):
    """The launcher's own process, the back end's."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == launcher:
                return entry
        except OSError:
            continue
    raise Failure("no launcher process")


def web_processes(launcher):
    """The launcher's web content processes."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") != launcher:
                continue
        except OSError:
            continue
        for child in os.listdir("/proc"):
            if not child.isdigit():
                continue
            try:
                with open(f"/proc/{child}/stat") as stat_file:
                    fields = stat_file.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{child}/comm") as comm:
                    name = comm.read().strip()
            except OSError:
                continue
            if fields[1] == entry and name.startswith("WebKitWebProces"):
                found.append(child)
    return found


CANCEL_PACK_MIB = 200


def choose_pack(driver, pack):
    """Opens the create-instance dialog and chooses the pack in its file chooser."""
    driver.script("document.querySelector('[data-create-instance]').click()")
    chooser = wait_for("the file chooser", lambda: driver.request(
        "POST", driver.s("/element"), {"using": "css selector", "value": "[data-import-file]"}))
    element = next(iter(chooser.values()))
    driver.script("document.querySelector('[data-import-file]').classList.remove('hidden')")
    driver.request("POST", driver.s(f"/element/{element}/value"), {"text": pack})


def cancel_during_upload(driver, work, data_dir):
    """Cancel two seconds into a pack's upload: the upload ends, no instance is made or selected."""
    pack = os.path.join(work, "Cancel Pack.mrpack")
    write_pack(pack, CANCEL_PACK_MIB * MIB)
    selected = driver.async_script(CALL, "get_launcher_state", {})["answer"]["value"].get("selectedVersionId")
    choose_pack(driver, pack)
    wait_for("the upload", lambda: driver.script("return !!document.querySelector('[data-import]')?.disabled"))
    time.sleep(2)
    pressed = driver.script("const cancel = document.querySelector('[data-create-cancel]');"
                            " if (!cancel || cancel.disabled) return false; cancel.click(); return true;")
    if not pressed:
        raise Failure("Cancel was not available two seconds into the upload")
    wait_for("the dialog to close", lambda: driver.script("return !document.querySelector('[role=dialog]')"))
    time.sleep(10)
    instances = os.path.join(data_dir, "instances")
    if os.path.exists(os.path.join(instances, "cancel-pack")):
        raise Failure("the cancelled pack was imported")
    left = [name for name in os.listdir(instances) if name.startswith(".modpack-upload.")]
    if left:
        raise Failure(f"the cancelled upload's staging file stayed: {left}")
    now = driver.async_script(CALL, "get_launcher_state", {})["answer"]["value"].get("selectedVersionId")
    if now != selected:
        raise Failure(f"a Cancel changed the selection from {selected} to {now}")
    print("a Cancel two seconds into the upload left no instance and no staging file")


def run(args, work):
    size = args.pack_mib * MIB
    pack = os.path.join(work, "Big Pack.mrpack")
    write_pack(pack, size)
    with launcher_window(args.launcher, work, "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0") as driver:
        # The mark goes with the old page: the play area looked for is the reloaded page's.
        driver.script("window.__keloOldPage = true; localStorage.setItem('hasCompletedOnboarding', 'true');"
                      " location.reload();")
        wait_for("the play area", lambda: driver.script(
            "return !window.__keloOldPage && !!document.querySelector('[data-create-instance]')"))
        web = wait_for("the web process", lambda: web_processes(os.path.join(work, "bin", "kelo-launcher")))
        before = {pid: status_kib(pid, "VmRSS") for pid in web}
        launcher = launcher_process(os.path.join(work, "bin", "kelo-launcher"))
        launcher_before = status_kib(launcher, "VmRSS")
        choose_pack(driver, pack)

        def imported():
            error = driver.script("return document.querySelector('[data-import-error]')?.textContent ?? null")
            if error:
                raise Failure(f"the import failed: {error}")
            state = driver.async_script(CALL, "get_launcher_state", {})["answer"]["value"]
            return state.get("selectedVersionId") == "big-pack"

        wait_for("the imported instance", imported, timeout=240, interval=1)
        data_dir = driver.async_script(CALL, "get_storage_usage", {})["answer"]["value"]["appDirectory"]
        copied = os.path.join(data_dir, "instances", "big-pack", "big.bin")
        if os.path.getsize(copied) != size:
            raise Failure(f"the instance's big.bin holds {os.path.getsize(copied)} bytes, not {size}")
        left = [name for name in os.listdir(os.path.join(data_dir, "instances")) if name.startswith(".modpack-upload.")]
        if left:
            raise Failure(f"the upload's staging file stayed: {left}")
        grown = max(status_kib(pid, "VmHWM") - before[pid] for pid in web) * 1024
        print(f"web process grew by at most {grown / MIB:.1f} MiB for a {args.pack_mib} MiB pack")
        backend_grown = (status_kib(launcher, "VmHWM") - launcher_before) * 1024
        print(f"launcher process grew by at most {backend_grown / MIB:.1f} MiB")
        if backend_grown > size / 2:
            raise Failure(f"the launcher grew by {backend_grown / MIB:.1f} MiB, more than half the pack")
        if grown > 2.5 * size:
            raise Failure(f"the page grew by {grown / MIB:.1f} MiB, more than two and a half times the pack")
        cancel_during_upload(driver, work, data_dir)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--pack-mib", type=int, default=200)
    args = parser.parse_args()
    return run_window_test(run, args, "kelo-modpack-import-", "modpack import window test passed")


if __name__ == "__main__":
    sys.exit(main())
