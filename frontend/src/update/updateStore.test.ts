import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { createUpdateStore, GAME_POLL_MS, RECHECK_AFTER_MS, RESTART_DELAY_MS } from "./updateStore";

const status = useApiStatusStore.getState();
const handle = { rid: 4, version: "1.16.0", currentVersion: "1.15.46" };

// A back end whose download sends `messages` over the call's channel, then answers.
function backEnd(messages: unknown[], download: () => unknown = () => null) {
  const fake = new FakeTransport()
    .answer("plugin:updater|check", handle)
    .answer("is_game_running", false)
    .answer("plugin:process|restart", null);
  fake.on("plugin:updater|download_and_install", async (args) => {
    for (const message of messages) {
      fake.sendToChannel(args.onEvent as number, message);
      await Promise.resolve();
    }
    return download();
  });
  connectTransport(fake);
  return fake;
}

async function flush() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

describe("the update flow", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    useApiStatusStore.setState({ ...status, available: true });
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("downloads, installs and restarts 900 ms after the install, following the progress", async () => {
    const fake = backEnd([
      { event: "Started", data: { contentLength: 400 } },
      { event: "Progress", data: { chunkLength: 100 } },
      { event: "Progress", data: { chunkLength: 101 } },
      { event: "Progress", data: { chunkLength: 500 } },
      { event: "Finished" },
    ]);
    const store = createUpdateStore();
    const seen: unknown[] = [];
    store.subscribe((s) => seen.push(s.update && { phase: s.update.phase, progress: s.update.progress }));
    const done = store.getState().check(true);
    await flush();
    expect(seen).toContainEqual({ phase: "downloading", progress: 25 });
    expect(seen).toContainEqual({ phase: "downloading", progress: 50 }); // 201 of 400, rounded
    expect(seen).toContainEqual({ phase: "downloading", progress: 100 }); // never above 100
    expect(seen).toContainEqual({ phase: "installing", progress: 100 });
    expect(store.getState().update).toMatchObject({ phase: "restarting", progress: 100, version: "1.16.0" });
    expect(fake.commands()).not.toContain("plugin:process|restart");
    await vi.advanceTimersByTimeAsync(RESTART_DELAY_MS - 1);
    expect(fake.commands()).not.toContain("plugin:process|restart");
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(fake.commands()).toContain("plugin:process|restart");
    expect(fake.calls.find((c) => c.command === "plugin:updater|download_and_install")?.args).toMatchObject({ rid: 4 });
    expect(store.getState().checking).toBe(false);
  });

  it("leaves the progress at 0 until Finished when the length is not announced", async () => {
    backEnd([{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 100 } }, { event: "Finished" }]);
    const store = createUpdateStore();
    const progress: number[] = [];
    store.subscribe((s) => s.update && progress.push(s.update.progress));
    void store.getState().check(true);
    await flush();
    expect(progress.filter((p) => p !== 0 && p !== 100)).toEqual([]);
    expect(store.getState().update?.phase).toBe("restarting");
  });

  it("a bad signature ends in the error phase with the updater's message, and Cerrar closes it", async () => {
    const fake = backEnd([{ event: "Started", data: { contentLength: 10 } }, { event: "Finished" }], () => {
      throw "The update's signature does not match the file";
    });
    const store = createUpdateStore();
    await store.getState().check(true);
    expect(store.getState().update).toMatchObject({
      phase: "error",
      detail: "The update's signature does not match the file",
    });
    expect(console.error).toHaveBeenCalledWith("Failed to check for updates", expect.anything());
    store.getState().dismiss();
    expect(store.getState().update).toBeNull();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake.commands()).not.toContain("plugin:process|restart");
  });

  it("a failing check is only logged", async () => {
    const fake = new FakeTransport().fail("plugin:updater|check", "Could not reach the update endpoint");
    connectTransport(fake);
    const store = createUpdateStore();
    await store.getState().check(true);
    expect(store.getState().update).toBeNull();
    expect(store.getState().checking).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Failed to check for updates", "Could not reach the update endpoint");
  });

  it("checks unforced at most once per 300 s, forced always, and never while the service is unavailable", async () => {
    const fake = new FakeTransport().answer("plugin:updater|check", null);
    connectTransport(fake);
    const store = createUpdateStore();
    const checks = () => fake.commands().filter((c) => c === "plugin:updater|check").length;
    await store.getState().check(true);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(RECHECK_AFTER_MS - 10_000);
    await store.getState().check(false); // focus
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(10_000);
    await store.getState().check(false);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(10_000);
    await store.getState().check(false); // a second focus 10 s later
    expect(checks()).toBe(2);
    await store.getState().check(true);
    expect(checks()).toBe(3);
    useApiStatusStore.setState({ available: false });
    await vi.advanceTimersByTimeAsync(RECHECK_AFTER_MS);
    await store.getState().check(false);
    await store.getState().check(true);
    expect(checks()).toBe(3);
  });

  it("runs one check at a time", async () => {
    let answer: (value: null) => void = () => {};
    const fake = new FakeTransport().on("plugin:updater|check", () => new Promise((r) => (answer = r)));
    connectTransport(fake);
    const store = createUpdateStore();
    const first = store.getState().check(true);
    await store.getState().check(true);
    expect(fake.commands()).toEqual(["plugin:updater|check"]);
    answer(null);
    await first;
  });

  it("waits for a running game to exit before it downloads", async () => {
    let running = true;
    const fake = backEnd([{ event: "Finished" }]);
    fake.on("is_game_running", () => running);
    const store = createUpdateStore();
    void store.getState().check(true);
    await flush();
    await vi.advanceTimersByTimeAsync(GAME_POLL_MS * 3);
    expect(fake.commands()).not.toContain("plugin:updater|download_and_install");
    expect(store.getState().update).toBeNull();
    running = false;
    await vi.advanceTimersByTimeAsync(GAME_POLL_MS);
    await flush();
    expect(fake.commands()).toContain("plugin:updater|download_and_install");
  });

  it("sets no state once the page is going", async () => {
    let answer: (value: typeof handle) => void = () => {};
    const fake = new FakeTransport().on("plugin:updater|check", () => new Promise((r) => (answer = r)));
    connectTransport(fake);
    const store = createUpdateStore();
    const running = store.getState().check(true);
    store.getState().detach();
    answer(handle);
    await running;
    expect(store.getState().update).toBeNull();
    expect(fake.commands()).toEqual(["plugin:updater|check"]);
  });
});
