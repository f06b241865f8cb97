// The interface in Chromium against the loopback test host: it renders, switches views, opens
// and closes the account dialog and keeps a changed theme and language in the data folder.
//   node e2e/testhost_flow.mjs <kelo-testhost> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import {
  invokeInPage,
  readJsonOrNull,
  startBrowser,
  startOutsideServer,
  startTestHost,
  stopProcess,
  stopServer,
  waitFor,
  writeEndpoints,
} from "./harness.mjs";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const testhostPath = testhostArg && resolve(testhostArg);

test("the interface runs against the test host and keeps theme and language", { timeout: 120_000 }, async () => {
  assert.ok(testhostArg && screenshotDir, "usage: testhost_flow.mjs <kelo-testhost> <screenshot folder>");
  const root = mkdtempSync(join(tmpdir(), "kelo-e2e-"));
  let outside;
  let host;
  let browser;
  try {
    // Every outside service answers 503.
    outside = await startOutsideServer();
    const endpointsFile = join(root, "endpoints.json");
    writeEndpoints(endpointsFile, outside.base);
    host = await startTestHost(testhostPath, root, join(root, "data"), endpointsFile);
    const { origin } = host;
    browser = await startBrowser(root);
    const { page, blocked, pageErrors } = browser;

    // The root renders: top bar and, once the settings record has loaded, the dashboard (the
    // first-run welcome passed, which keeps the view buttons out of reach while it shows).
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    await page.reload();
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
    await browser?.context.close().catch(() => {});
    await stopProcess(host?.child);
    await stopServer(outside?.server);
    rmSync(root, { recursive: true, force: true });
  }
});
