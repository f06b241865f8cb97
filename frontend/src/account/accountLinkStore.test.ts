import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { setApiBaseUrl } from "../config";
import { launcherState } from "../stores/testFixtures";
import { createAccountLinkStore } from "./accountLinkStore";

interface Seen {
  method?: string;
  url?: string;
  authorization?: string;
  contentType?: string;
  body: string;
}
type Answer = { status: number; body?: unknown; raw?: string };

// The maker's account service on 127.0.0.1, answering CORS as the web view needs.
let server: Server;
let seen: Seen[] = [];
let routes: Record<string, Answer> = {};

async function read(req: IncomingMessage): Promise<string> {
  let body = "";
  for await (const chunk of req) body += chunk;
  return body;
}

beforeAll(async () => {
  server = createServer(async (req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": "*",
      "Access-Control-Allow-Headers": "Content-Type, Authorization",
      "Access-Control-Allow-Methods": "GET, POST, PUT",
    };
    if (req.method === "OPTIONS") return void res.writeHead(204, cors).end();
    seen.push({
      method: req.method,
      url: req.url,
      authorization: req.headers.authorization,
      contentType: req.headers["content-type"],
      body: await read(req),
    });
    const answer = routes[`${req.method} ${req.url}`] ?? { status: 404, body: { detail: "Not found" } };
    res.writeHead(answer.status, { ...cors, "Content-Type": "application/json" });
    res.end(answer.raw ?? JSON.stringify(answer.body ?? {}));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  setApiBaseUrl(`http://127.0.0.1:${(server.address() as AddressInfo).port}`);
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

let credentials: FakeTransport;
let stored: string | null;
beforeEach(() => {
  seen = [];
  routes = {};
  stored = null;
  credentials = new FakeTransport()
    .on("plugin:account-link|get_token", () => stored)
    .on("plugin:account-link|set_token", (args) => {
      stored = args.token as string;
      return null;
    })
    .on("plugin:account-link|delete_token", () => {
      stored = null;
      return null;
    });
  connectTransport(credentials);
});

const flowAnswer = { flow_id: "f1", user_code: "ABCD-1234", verification_url: "https://site/link", expires_in: 600 };
const user = { username: "Steve", email: "s@x.org", role: "user" };

describe("the device-code link", () => {
  it("starts, polls until complete, stores the token and reads the account's settings", async () => {
    routes["POST /launcher/account/device/start"] = { status: 200, body: flowAnswer };
    routes["POST /launcher/account/device/poll"] = { status: 200, body: { status: "pending" } };
    const store = createAccountLinkStore();
    expect(await store.getState().startLink()).toEqual({
      flowId: "f1",
      userCode: "ABCD-1234",
      verificationUrl: "https://site/link",
      expiresIn: 600,
    });
    expect(await store.getState().pollLink()).toBe(false);
    routes["POST /launcher/account/device/poll"] = {
      status: 200,
      body: { status: "complete", token: "tok-1", user, settings: { theme: "OLED" } },
    };
    expect(await store.getState().pollLink()).toBe(true);
    expect(store.getState()).toMatchObject({
      token: "tok-1",
      user,
      settings: { theme: "OLED" },
      flow: null,
      error: "",
    });
    expect(stored).toBe("tok-1");
    expect(seen.map((s) => [s.method, s.url, s.body, s.authorization, s.contentType])).toEqual([
      ["POST", "/launcher/account/device/start", "{}", undefined, "application/json"],
      ["POST", "/launcher/account/device/poll", '{"flow_id":"f1"}', undefined, "application/json"],
      ["POST", "/launcher/account/device/poll", '{"flow_id":"f1"}', undefined, "application/json"],
    ]);
  });

  it("keeps polling after a failed poll, and clears an expired code so a new one can be asked for", async () => {
    routes["POST /launcher/account/device/start"] = { status: 200, body: flowAnswer };
    routes["POST /launcher/account/device/poll"] = { status: 500, raw: "oops" };
    const store = createAccountLinkStore();
    await store.getState().startLink();
    expect(await store.getState().pollLink()).toBe(false);
    expect(store.getState().error).toBe("Error 500");
    expect(store.getState().flow).not.toBeNull();
    routes["POST /launcher/account/device/poll"] = { status: 200, body: { status: "expired" } };
    expect(await store.getState().pollLink()).toBe(false);
    expect(store.getState().flow).toBeNull();
  });

  it("drops a code whose lifetime has passed without asking the service", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      routes["POST /launcher/account/device/start"] = { status: 200, body: { ...flowAnswer, expires_in: 60 } };
      const store = createAccountLinkStore();
      await store.getState().startLink();
      vi.setSystemTime(Date.now() + 61_000);
      expect(await store.getState().pollLink()).toBe(false);
      expect(store.getState().flow).toBeNull();
      expect(seen.map((s) => s.url)).toEqual(["/launcher/account/device/start"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the body's detail, else its error, else the status", async () => {
    const store = createAccountLinkStore();
    for (const [answer, text] of [
      [{ status: 429, body: { detail: "Slow down", error: "x" } }, "Slow down"],
      [{ status: 400, body: { error: "Bad flow" } }, "Bad flow"],
      [{ status: 503, raw: "<html>" }, "Error 503"],
    ] as const) {
      routes["POST /launcher/account/device/start"] = answer;
      expect(await store.getState().startLink()).toBeNull();
      expect(store.getState()).toMatchObject({ error: text, linking: false, flow: null });
    }
  });
});

describe("the stored link at start", () => {
  it("checks the token and reads the settings", async () => {
    stored = "tok-2";
    routes["GET /launcher/account/me"] = { status: 200, body: user };
    routes["GET /launcher/account/settings"] = { status: 200, body: { settings: { compactMode: true } } };
    const store = createAccountLinkStore();
    await store.getState().init();
    expect(store.getState()).toMatchObject({ token: "tok-2", user, settings: { compactMode: true }, loading: false });
    expect(seen.map((s) => s.authorization)).toEqual(["Bearer tok-2", "Bearer tok-2"]);
  });

  it("a 401 deletes the token; a 500 keeps it for the next start", async () => {
    for (const [status, kept] of [
      [401, false],
      [500, true],
    ] as const) {
      stored = "tok-3";
      routes["GET /launcher/account/me"] = { status, body: { detail: `status ${status}` } };
      const store = createAccountLinkStore();
      await store.getState().init();
      expect(stored !== null).toBe(kept);
      expect(store.getState()).toMatchObject({ loading: false, error: `status ${status}`, user: null });
      expect(store.getState().token).toBe(kept ? "tok-3" : null);
    }
  });

  it("does nothing without a stored token", async () => {
    const store = createAccountLinkStore();
    await store.getState().init();
    expect(seen).toEqual([]);
    expect(store.getState().token).toBeNull();
  });
});

describe("unlink and push", () => {
  it("unlinks locally even when the service fails, and pushes without the selections", async () => {
    stored = "tok-4";
    routes["GET /launcher/account/me"] = { status: 200, body: user };
    routes["GET /launcher/account/settings"] = { status: 200, body: {} };
    routes["PUT /launcher/account/settings"] = { status: 200, body: {} };
    const store = createAccountLinkStore();
    await store.getState().init();
    expect(store.getState().settings).toEqual({});
    await store.getState().pushSettings(launcherState({ selectedProfileId: "p", selectedVersionId: "v" }));
    const push = seen.find((s) => s.method === "PUT");
    expect(push?.authorization).toBe("Bearer tok-4");
    const pushed = JSON.parse(push?.body ?? "{}");
    expect(Object.keys(pushed)).toEqual(["settings"]);
    expect(pushed.settings).not.toHaveProperty("selectedProfileId");
    expect(pushed.settings).not.toHaveProperty("selectedVersionId");
    expect(pushed.settings).not.toHaveProperty("preLaunchCommand");
    expect(pushed.settings.theme).toBe("DARK");

    routes["POST /launcher/account/logout"] = { status: 500, body: {} };
    await store.getState().logout();
    expect(seen.at(-1)).toMatchObject({
      method: "POST",
      url: "/launcher/account/logout",
      authorization: "Bearer tok-4",
    });
    expect(stored).toBeNull();
    expect(store.getState()).toMatchObject({ token: null, user: null, settings: null, flow: null });
  });
});
