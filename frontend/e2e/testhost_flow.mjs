// The interface in Chromium against the loopback test host: it renders, switches views, opens
// and closes the account dialog and keeps a changed theme and language in the data folder.
//   node e2e/testhost_flow.mjs <kelo-testhost> <screenshot folder>
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import assert from "node:assert/strict";
import { test } from "node:test";
import { chromium } from "playwright-core";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const testhostPath = testhostArg && resolve(testhostArg);
const STEP_TIMEOUT_MS = 30_000;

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

// Stands in for every outside service: answers each request with 503.
async function startOutsideServer() {
  const server = createServer((request, response) => {
    request.resume();
    response.writeHead(503, { "Content-Type": "text/plain" });
    response.end("unavailable");
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return server;
}

// Starts the host and resolves with its origin once it prints its listening line.
function startTestHost(root, endpointsFile) {
  const home = join(root, "home");
  mkdirSync(home);
  const dataDir = join(root, "data");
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
  const origin = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const match = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
      if (match) resolve(`http://${match[1]}`);
      else reject(new Error(`unexpected first line from the test host: ${line}`));
      lines.on("line", (more) => console.log(`[testhost] ${more}`));
    });
    child.once("error", reject);
    child.once("exit", (code, signal) => reject(new Error(`test host ended early (${code ?? signal})`)));
  });
  return { child, dataDir, origin };
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

function readJsonOrNull(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
}

// Polls until `check` gives a truthy value; fails with the last value seen after the time-out.
async function waitFor(what, check, timeoutMs = STEP_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = check();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The page's own command path: POST /ipc/<command> with the JSON arguments.
function invokeInPage(page, command, args) {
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

test("the interface runs against the test host and keeps theme and language", { timeout: 120_000 }, async () => {
  assert.ok(testhostArg && screenshotDir, "usage: testhost_flow.mjs <kelo-testhost> <screenshot folder>");
  const root = mkdtempSync(join(tmpdir(), "kelo-e2e-"));
  let outside;
  let host;
  let context;
  try {
    outside = await startOutsideServer();
    const outsideBase = `http://127.0.0.1:${outside.address().port}`;
    const endpointsFile = join(root, "endpoints.json");
    writeFileSync(endpointsFile, JSON.stringify(Object.fromEntries(ENDPOINT_KEYS.map((k) => [k, outsideBase]))));

    host = startTestHost(root, endpointsFile);
    const origin = await host.origin;

    context = await chromium.launchPersistentContext(join(root, "profile"), {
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
    const pageErrors = [];
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    page.on("pageerror", (error) => pageErrors.push(String(error)));

    // The root renders: top bar and, once the settings record has loaded, the dashboard.
    await page.goto(`${origin}/`);
    await page.locator('nav [data-topbar="settings"]').waitFor({ state: "visible" });
    await page.locator('[data-shown-view="dashboard"] [data-view="dashboard"]').waitFor();

    // The top bar's settings button shows the settings view and is shown pressed.
    await page.locator('[data-topbar="settings"]').click();
    await page.locator('[data-shown-view="settings"] [data-view="settings"]').waitFor({ state: "visible" });
    assert.equal(await page.locator('[data-topbar="settings"]').getAttribute("aria-pressed"), "true");

    // The account button is pressed while its dialog shows; Escape closes both.
    const account = page.locator('[data-topbar="account"]');
    await account.click();
    await page.locator('[role="dialog"]').waitFor({ state: "visible" });
    assert.equal(await account.getAttribute("aria-pressed"), "true");
    await page.keyboard.press("Escape");
    await page.locator('[role="dialog"]').waitFor({ state: "detached" });
    assert.equal(await account.getAttribute("aria-pressed"), "false");

    // Theme and language change through the command the store's updateState sends.
    const read = await invokeInPage(page, "get_launcher_state", {});
    assert.equal(read.ok, true, JSON.stringify(read));
    const newState = { ...read.value, theme: "OLED", language: "GERMAN" };
    const written = await invokeInPage(page, "update_launcher_state", { newState });
    assert.equal(written.ok, true, JSON.stringify(written));

    const stateFile = join(host.dataDir, "launcher_state.json");
    await waitFor("theme and language in launcher_state.json", () => {
      const saved = readJsonOrNull(stateFile);
      return saved?.theme === "OLED" && saved?.language === "GERMAN" ? saved : null;
    });

    // A fresh page reads them back and applies them to the whole window.
    await page.reload();
    await page.locator('[data-shown-view="dashboard"] [data-view="dashboard"]').waitFor();
    await page.locator('html[data-theme="oled"][lang="de"]').waitFor({ state: "attached" });
    await page.locator('[data-topbar="settings"][aria-label="Einstellungen"]').waitFor({ state: "visible" });

    mkdirSync(screenshotDir, { recursive: true });
    await page.screenshot({ path: join(screenshotDir, "testhost_flow.png") });

    if (blocked.length > 0) console.log(`blocked outside requests: ${blocked.join(", ")}`);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context?.close().catch(() => {});
    if (host) await stopProcess(host.child);
    if (outside) {
      outside.closeAllConnections();
      await new Promise((resolve) => outside.close(resolve));
    }
    rmSync(root, { recursive: true, force: true });
  }
});
