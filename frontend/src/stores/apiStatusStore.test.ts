import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "../config";
import { PROBE_TIMEOUT_MS, useApiStatusStore } from "./apiStatusStore";

const initial = useApiStatusStore.getState();

describe("useApiStatusStore.check against a real server", () => {
  let server: Server;
  let status = 200;
  let requests: Array<{ method?: string; url?: string }> = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      requests.push({ method: req.method, url: req.url });
      res.writeHead(status, { "Content-Type": "application/json" }).end("{}");
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    setApiBaseUrl(`http://127.0.0.1:${(server.address() as AddressInfo).port}`);
  });
  afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
  beforeEach(() => {
    useApiStatusStore.setState(initial);
    requests = [];
  });

  it.each([
    { statuses: [200], available: [true] },
    { statuses: [204], available: [true] },
    { statuses: [503], available: [false] },
    { statuses: [404], available: [false] },
    { statuses: [503, 200], available: [false, true] },
  ])("answers $statuses give $available", async ({ statuses, available }) => {
    for (const [i, s] of statuses.entries()) {
      status = s;
      expect(await useApiStatusStore.getState().check()).toBe(available[i]);
      expect(useApiStatusStore.getState()).toMatchObject({ available: available[i], checked: true, checking: false });
    }
    expect(requests).toEqual(statuses.map(() => ({ method: "GET", url: "/launcher/config" })));
  });

  it("an unreachable service is unavailable", async () => {
    setApiBaseUrl("http://127.0.0.1:1");
    expect(await useApiStatusStore.getState().check()).toBe(false);
    setApiBaseUrl(`http://127.0.0.1:${(server.address() as AddressInfo).port}`);
  });
});

describe("useApiStatusStore.check with a probe that hangs", () => {
  let signals: AbortSignal[] = [];

  beforeEach(() => {
    vi.useFakeTimers();
    useApiStatusStore.setState(initial);
    signals = [];
    vi.stubGlobal("fetch", (_url: string, init: RequestInit) => {
      const signal = init.signal!;
      signals.push(signal);
      return new Promise((_resolve, reject) => signal.addEventListener("abort", () => reject(signal.reason)));
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("gives up after 5 s and counts as unavailable", async () => {
    const probe = useApiStatusStore.getState().check();
    expect(useApiStatusStore.getState().checking).toBe(true);
    await vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS - 1);
    expect(signals[0]!.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await probe).toBe(false);
    expect(useApiStatusStore.getState()).toMatchObject({ available: false, checked: true, checking: false });
  });

  it("makes one request for two checks at once", async () => {
    const first = useApiStatusStore.getState().check();
    const second = useApiStatusStore.getState().check();
    expect(await second).toBe(true);
    await vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS);
    expect(await first).toBe(false);
    expect(signals).toHaveLength(1);
  });
});
