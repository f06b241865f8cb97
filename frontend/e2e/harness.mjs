// What the browser flows share: the fixture mirror, outside services and the test host as
// child processes or servers, Chromium with outside hosts blocked, the page's command path and
// polling.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

export const STEP_TIMEOUT_MS = 30_000;

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Every outside host the back end reaches, as the test host's endpoint file names them.
const ENDPOINT_KEYS = [
  "api",
  "manifest",
  "libraries",
  "resources",
  "session_server",
  "skin_images",
  "skins_by_name",
  "forge_files",
  "forge_maven",
  "neoforge_maven",
  "fabric_meta",
  "fabric_maven",
  "quilt_meta",
  "quilt_maven",
  "adoptium",
  "gpu_driver",
];

// Points every outside host at `base`.
export function writeEndpoints(file, base) {
  writeFileSync(file, JSON.stringify(Object.fromEntries(ENDPOINT_KEYS.map((key) => [key, base]))));
}

// Resolves with the first line the child prints; its later lines are logged with `tag`.
function firstLine(child, tag) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      resolve(line);
      lines.on("line", (more) => console.log(`[${tag}] ${more}`));
    });
    child.once("error", reject);
    child.once("exit", (code, signal) => reject(new Error(`${tag} ended early (${code ?? signal})`)));
  });
}

// The install mirror with the FakeGame version; writes the endpoint overrides to `endpointsFile`.
export async function startMirror(mirrorPath, root, endpointsFile, service = "up") {
  const work = join(root, "mirror");
  mkdirSync(work, { recursive: true });
  const child = spawn(mirrorPath, ["--work", work, "--endpoints-out", endpointsFile, "--service", service], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await firstLine(child, "mirror");
  if (line !== "ready") throw new Error(`unexpected first line from the mirror: ${line}`);
  return child;
}

// Stands in for the outside services on 127.0.0.1: `answer(request, response, url, base)` serves
// what it knows and returns true; everything else gets 503. Resolves with the server and its base.
export async function startOutsideServer(answer = () => false) {
  let base = "";
  const server = createServer((request, response) => {
    request.resume();
    const url = new URL(request.url, "http://127.0.0.1");
    if (answer(request, response, url, base)) return;
    response.writeHead(503, { "Content-Type": "text/plain" });
    response.end("unavailable");
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  base = `http://127.0.0.1:${server.address().port}`;
  return { server, base };
}

export async function stopServer(server) {
  if (!server) return;
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// The test host over `dataDir`; resolves with the child, its origin and the data folder.
export async function startTestHost(testhostPath, root, dataDir, endpointsFile) {
  const home = join(root, "home");
  mkdirSync(home, { recursive: true });
  const child = spawn(testhostPath, ["--data-dir", dataDir, "--port", "0", "--endpoints", endpointsFile], {
    cwd: root,
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local/share"),
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await firstLine(child, "testhost").catch(async (error) => {
    await stopProcess(child);
    throw error;
  });
  const match = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
  if (!match) {
    await stopProcess(child);
    throw new Error(`unexpected first line from the test host: ${line}`);
  }
  return { child, origin: `http://${match[1]}`, dataDir };
}

export function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
};

// With KELO_E2E_DIST naming a front-end build, the page's files come from there instead of the
// host's own, so a change to the interface can be tried without building the host again.
function fromDist(url) {
  const dist = process.env.KELO_E2E_DIST;
  if (!dist || url.pathname.startsWith("/ipc/") || url.pathname.startsWith("/events")) return null;
  const path = normalize(join(dist, url.pathname === "/" ? "index.html" : url.pathname));
  if (!path.startsWith(normalize(dist)) || !existsSync(path) || !statSync(path).isFile()) return null;
  return { status: 200, contentType: TYPES[extname(path)] ?? "application/octet-stream", body: readFileSync(path) };
}

// Chromium on a fresh profile under `root`. A request to the local machine (127.0.0.1, or
// localhost as the fixture mirror names it) that `answer(url)` gives a reply for (Playwright's
// fulfil options) gets it, other local requests go through, and every request off the machine
// is refused and recorded in `blocked`. `page` records page errors.
export async function startBrowser(
  root,
  { viewport = { width: 1280, height: 800 }, answer = () => null, ...options } = {},
) {
  const context = await chromium.launchPersistentContext(join(root, "profile"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    ...options,
  });
  const blocked = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname !== "127.0.0.1" && url.hostname !== "localhost") {
      blocked.push(url.href);
      return route.abort("blockedbyclient");
    }
    const reply = answer(url) ?? fromDist(url);
    return reply ? route.fulfill(reply) : route.continue();
  });
  const pageErrors = [];
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(STEP_TIMEOUT_MS);
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  return { context, page, blocked, pageErrors };
}

// Polls until `check` gives a truthy value; fails with the last value seen after the time-out.
export async function waitFor(what, check, timeoutMs = STEP_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function readJsonOrNull(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
}

// The page's own command path: POST /ipc/<command> with the JSON arguments.
export function invokeInPage(page, command, args) {
  return page.evaluate(
    async ({ command, args }) => {
      const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return response.json();
    },
    { command, args },
  );
}
