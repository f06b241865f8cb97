import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { connectTransport, invoke, invokeOrDefault, listen } from ".";
import { FakeTransport } from "./fakeTransport";
import { detectEnvironment, environmentKind } from "./environment";
import { createShellTransport } from "./shellTransport";
import { createTestHostTransport } from "./testHostTransport";

describe("invokeOrDefault", () => {
  it.each([
    { name: "a rejection text", thrown: "Profile not found", fallback: [], expected: [], line: "Profile not found" },
    {
      name: "no fallback",
      thrown: "Invalid identifier",
      fallback: undefined,
      expected: undefined,
      line: "Invalid identifier",
    },
    { name: "an Error", thrown: new Error("broken"), fallback: 0, expected: 0, line: "broken" },
  ])("on $name writes the console line and returns the fallback", async ({ thrown, fallback, expected, line }) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    connectTransport(
      new FakeTransport().on("get_profiles", () => {
        throw thrown;
      }),
    );
    expect(await invokeOrDefault("get_profiles", {}, fallback)).toEqual(expected);
    expect(errors).toHaveBeenCalledWith('[Kelo State] Error in "get_profiles":', line);
    errors.mockRestore();
  });

  it("passes the arguments and returns the answer", async () => {
    const fake = new FakeTransport().on("select_version", (args) => ({ echoed: args }));
    connectTransport(fake);
    expect(await invokeOrDefault("select_version", { id: "1.21" }, null)).toEqual({ echoed: { id: "1.21" } });
  });
});

describe("listen", () => {
  it("hands the payload to the handler until unsubscribed", async () => {
    const fake = new FakeTransport();
    connectTransport(fake);
    const seen: unknown[] = [];
    const stop = await listen("launch-progress", (p) => seen.push(p));
    fake.emit("launch-progress", { status: "launching", progress: 0.5, detail: null });
    await stop();
    fake.emit("launch-progress", { status: "success" });
    expect(seen).toEqual([{ status: "launching", progress: 0.5, detail: null }]);
  });
});

describe("environmentKind", () => {
  it.each([
    { protocol: "kelo:", kind: "shell" },
    { protocol: "http:", kind: "test-host" },
    { protocol: "https:", kind: "test-host" },
  ])("$protocol runs on the $kind", ({ protocol, kind }) => {
    expect(environmentKind({ protocol })).toBe(kind);
  });
});

describe("detectEnvironment", () => {
  it("takes the service addresses the shell hands the page", () => {
    const services = { api: "http://127.0.0.1:4040/ppp", skinImages: "http://127.0.0.1:4041/skins" };
    const environment = detectEnvironment({ protocol: "kelo:", origin: "kelo://localhost" } as Location, services);
    expect(environment.apiBaseUrl).toBe(services.api);
    expect(environment.skinImagesUrl).toBe(services.skinImages);
  });

  it("takes the test host's own addresses below its origin", () => {
    const environment = detectEnvironment({ protocol: "http:", origin: "http://127.0.0.1:5050" } as Location);
    expect(environment.apiBaseUrl).toBe("http://127.0.0.1:5050/api");
    expect(environment.skinImagesUrl).toBe("http://127.0.0.1:5050/skin-images");
  });
});

describe("the test host transport against a real server", () => {
  let server: Server;
  let origin = "";
  const bodies: Array<{ url?: string; body: string }> = [];
  const raw: Array<{ type?: string; args?: string; bytes: number[] }> = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      let body = "";
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => {
        chunks.push(chunk);
        body += chunk;
      });
      req.on("end", () => {
        bodies.push({ url: req.url, body });
        const args = req.headers["kelo-arguments"];
        raw.push({
          type: req.headers["content-type"],
          args: typeof args === "string" ? args : undefined,
          bytes: [...Buffer.concat(chunks)],
        });
        const answer =
          req.url === "/ipc/get_launcher_state"
            ? { ok: true, value: { theme: "DARK" } }
            : req.url === "/ipc/garbage"
              ? "not an answer"
              : { ok: false, error: "Invalid identifier" };
        res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(answer));
      });
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

  it.each([
    { command: "get_launcher_state", args: {}, value: { theme: "DARK" } },
    { command: "select_version", args: { id: "../x" }, error: "Invalid identifier" },
    {
      command: "plugin:window|minimize",
      args: {},
      path: "/ipc/plugin%3Awindow%7Cminimize",
      error: "Invalid identifier",
    },
    { command: "garbage", args: {}, error: "IPC garbage: unreadable answer (HTTP 200)" },
  ])("$command", async ({ command, args, value, error, path }) => {
    connectTransport(createTestHostTransport(origin));
    // Names outside the command map too: the transport takes any name.
    const call = (invoke as (command: string, args: object) => Promise<unknown>)(command, args);
    if (error) await expect(call).rejects.toBe(error);
    else expect(await call).toEqual(value);
    expect(bodies.at(-1)).toEqual({ url: path ?? `/ipc/${command}`, body: JSON.stringify(args) });
  });

  it("sends a file whole as the body and the other arguments in their header", async () => {
    connectTransport(createTestHostTransport(origin));
    const file = new File([new Uint8Array([80, 75, 0, 255])], "Pack é.mrpack");
    await expect(invoke("import_modpack", { fileName: file.name, fileBytes: file })).rejects.toBe("Invalid identifier");
    expect(raw.at(-1)).toEqual({
      type: "application/octet-stream",
      args: encodeURIComponent(JSON.stringify({ fileName: "Pack é.mrpack" })),
      bytes: [80, 75, 0, 255],
    });
    await invoke("import_modpack", { fileName: "a.zip", fileBytes: [1, 2] }).catch(() => {});
    expect(raw.at(-1)).toEqual({
      type: "application/json",
      args: undefined,
      bytes: [...Buffer.from(JSON.stringify({ fileName: "a.zip", fileBytes: [1, 2] }))],
    });
  });

  it("an unreachable host rejects with a text", async () => {
    connectTransport(createTestHostTransport("http://127.0.0.1:1"));
    await expect(invoke("get_profiles")).rejects.toMatch(/^IPC get_profiles: /);
  });

  it("reads events from the event stream", async () => {
    const source = new EventTarget() as EventSource;
    const opened: string[] = [];
    const transport = createTestHostTransport(origin, fetch, (url) => {
      opened.push(url);
      return source;
    });
    const seen: unknown[] = [];
    const stop = await transport.subscribe("kelo-auth-changed", (p) => seen.push(p));
    source.dispatchEvent(new MessageEvent("kelo-auth-changed", { data: '{"id":"u1"}' }));
    source.dispatchEvent(new MessageEvent("kelo-auth-error", { data: '"no"' }));
    await stop();
    source.dispatchEvent(new MessageEvent("kelo-auth-changed", { data: "null" }));
    expect(opened).toEqual([`${origin}/events`]);
    expect(seen).toEqual([{ id: "u1" }]);
  });
});

describe("the shell transport", () => {
  it("posts calls to the ipc scheme and fans events out", async () => {
    const posted: Array<{ url: string; body: unknown }> = [];
    const fetchImpl = (async (url: string, init: RequestInit) => {
      posted.push({ url, body: JSON.parse(String(init.body)) });
      return new Response(JSON.stringify({ ok: true, value: url.endsWith("listen") ? 7 : null }));
    }) as typeof fetch;
    const target = {} as Window;
    const transport = createShellTransport(target, fetchImpl);
    const seen: unknown[] = [];
    const stop = await transport.subscribe("launch-progress", (p) => seen.push(p));
    target.__KELO_IPC__!.emit("launch-progress", '{"status":"launching"}');
    target.__KELO_IPC__!.emit("launch-progress", "{unreadable");
    target.__KELO_IPC__!.emit("kelo-auth-error", '"other"');
    await stop();
    target.__KELO_IPC__!.emit("launch-progress", '{"status":"success"}');
    expect(seen).toEqual([{ status: "launching" }]);
    expect(posted).toEqual([
      { url: "ipc://localhost/plugin%3Aevent%7Clisten", body: { event: "launch-progress", target: { kind: "Any" } } },
      { url: "ipc://localhost/plugin%3Aevent%7Cunlisten", body: { event: "launch-progress", eventId: 7 } },
    ]);
  });

  it.each([
    {
      status: 200,
      answer: { ok: false, error: "Игра уже запускается или запущена" },
      error: "Игра уже запускается или запущена",
    },
    {
      status: 403,
      answer: { ok: false, error: "plugin:shell|execute not allowed" },
      error: "plugin:shell|execute not allowed",
    },
    { status: 200, answer: { ok: true, value: [1, 2] }, value: [1, 2] },
    { status: 200, answer: { ok: true }, value: null },
    { status: 500, answer: "broken", error: "IPC launch_game: unreadable answer (HTTP 500)" },
  ])("answers $answer", async ({ status, answer, error, value }) => {
    const fetchImpl = (async () => new Response(JSON.stringify(answer), { status })) as unknown as typeof fetch;
    connectTransport(createShellTransport({} as Window, fetchImpl));
    const call = invoke("launch_game", { profileId: "p", versionId: "v" });
    if (error) await expect(call).rejects.toBe(error);
    else expect(await call).toEqual(value);
  });
});
