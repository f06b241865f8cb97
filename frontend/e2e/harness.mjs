// What the browser flows share: the fixture mirror and the test host as child processes,
// Chromium with outside hosts blocked, and polling.
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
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

// The test host over `dataDir`; resolves with the child and its origin.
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
  const line = await firstLine(child, "testhost");
  const match = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
  if (!match) throw new Error(`unexpected first line from the test host: ${line}`);
  return { child, origin: `http://${match[1]}` };
}

export function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

// Chromium on a fresh profile; every request off 127.0.0.1 is refused and recorded.
export async function startBrowser(root) {
  const context = await chromium.launchPersistentContext(join(root, "profile"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 800 },
  });
  const blocked = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === "127.0.0.1") return route.continue();
    blocked.push(url.href);
    return route.abort("blockedbyclient");
  });
  return { context, blocked };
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
