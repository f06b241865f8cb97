// In Chromium against the test host and the real back end on the fixture mirror: a launch
// button drawn again during a long launch returns to idle when the launch then fails, and the
// skins screen without any of its outside images shows no broken image, and a width typed with
// the keyboard is stored as typed.
//   node e2e/ui_state_flow.mjs <kelo-testhost> <kelo-fixture-mirror> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { startBrowser, startMirror, startTestHost, STEP_TIMEOUT_MS, stopProcess, waitFor } from "./harness.mjs";

const [testhostArg, mirrorArg, screenshotDir] = process.argv.slice(2);
const GAME = "1.20.4";

// Holds every request until `release()`, then answers each with 503.
async function startHeldServer() {
  const held = [];
  let released = false;
  const answer = (response) => {
    response.writeHead(503, { "Content-Type": "text/plain" });
    response.end("unavailable");
  };
  const server = createServer((request, response) => {
    request.resume();
    if (released) answer(response);
    else held.push(response);
  });
  await new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", done);
  });
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    heldCount: () => held.length,
    release() {
      released = true;
      for (const response of held.splice(0)) answer(response);
    },
    async close() {
      this.release();
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    },
  };
}

function invokeInPage(page, command, args = {}) {
  return page.evaluate(
    async ({ command, args }) => {
      const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      const answer = await response.json();
      if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer)}`);
      return answer.value;
    },
    { command, args },
  );
}

test("the play, skins and settings screens keep to the truth on one world", { timeout: 240_000 }, async (t) => {
  assert.ok(testhostArg && mirrorArg && screenshotDir, "usage: ui_state_flow.mjs <testhost> <mirror> <screenshots>");
  const root = mkdtempSync(join(tmpdir(), "kelo-ui-state-"));
  const processes = [];
  let held;
  let browser;
  try {
    const endpointsFile = join(root, "endpoints.json");
    processes.push(await startMirror(resolve(mirrorArg), root, endpointsFile));
    // The game's assets come from a server that holds the launch until the test lets it fail.
    held = await startHeldServer();
    const endpoints = JSON.parse(readFileSync(endpointsFile, "utf8"));
    writeFileSync(endpointsFile, JSON.stringify({ ...endpoints, resources: held.base }));
    const dataDir = join(root, "data");
    const host = await startTestHost(resolve(testhostArg), root, dataDir, endpointsFile);
    processes.push(host.child);
    browser = await startBrowser(root);
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    const pageErrors = [];
    const alerts = [];
    page.on("pageerror", (error) => pageErrors.push(String(error)));
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.dismiss();
    });
    mkdirSync(screenshotDir, { recursive: true });

    await page.goto(`${host.origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    const profiles = await invokeInPage(page, "add_offline_profile", { username: "Steve" });
    await invokeInPage(page, "select_profile", { id: profiles[0].id });
    await invokeInPage(page, "select_version", { id: GAME });
    await page.reload();

    await t.test("a launch that fails after the player came back returns the button to idle", async () => {
      const button = page.locator("[data-launch-button]");
      await page.locator('[data-launch-button][data-face="idle"]', { hasText: "Download" }).waitFor();
      await button.click();
      await waitFor("the launch to ask for its assets", () => held.heldCount() > 0, 120_000);
      await page.locator('[data-launch-button][data-face="launching"]').waitFor();

      // The player leaves the play screen and comes back while the launch waits.
      await page.locator('[data-topbar="settings"]').click();
      await page.locator('[data-shown-view="settings"]').waitFor();
      const asked = page.waitForResponse((response) => response.url().endsWith("/ipc/is_game_running"));
      await page.locator('[data-topbar="settings"]').click();
      await page.locator('[data-shown-view="dashboard"] [data-launch-button]').waitFor();
      // The back end counts a launch under way as a running game; the button still shows the launch.
      await asked;
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50))));
      assert.equal(await button.getAttribute("data-face"), "launching");
      await page.screenshot({ path: join(screenshotDir, "ui-state-launch-after-return.png") });

      held.release();
      await page
        .locator('[data-launch-button][data-face="idle"]', { hasText: "Download" })
        .waitFor({ timeout: 120_000 });
      assert.equal(await button.isDisabled(), false);
      assert.equal(alerts.length, 1, JSON.stringify(alerts));
      assert.match(alerts[0], /^Launch error: /);
    });

    await t.test("the skins screen with every outside image refused shows heads, no broken image", async () => {
      await page.locator('[data-topbar="skins"]').click();
      await page.locator('[data-shown-view="skins"] [data-popular]').first().waitFor();
      const broken = () =>
        page.evaluate(() =>
          [...document.querySelectorAll('[data-view="skins"] img')]
            .filter((img) => img.complete && img.naturalWidth === 0)
            .map((img) => img.getAttribute("src")),
        );
      const drawn = () => page.locator("[data-popular] [data-default-head]").count();
      await waitFor("every popular tile to show a drawn head", async () => (await drawn()) === 8);
      assert.deepEqual(await broken(), []);
      await page.screenshot({ path: join(screenshotDir, "ui-state-skins-offline.png") });
    });

    await t.test("a width typed over the stored one is stored as typed once the field is left", async () => {
      await page.locator('[data-topbar="settings"]').click();
      await page.locator('[data-shown-view="settings"] [data-tab="window"]').click();
      const width = page.locator('[data-setting="screenWidth"] input');
      await width.click();
      await width.press("End");
      for (let i = 0; i < 3; i++) await width.press("Backspace");
      await width.pressSequentially("1920");
      assert.equal(await width.inputValue(), "1920");
      await width.press("Tab");
      const stateFile = join(dataDir, "launcher_state.json");
      await waitFor("the typed width in launcher_state.json", () => {
        const saved = JSON.parse(readFileSync(stateFile, "utf8"));
        return saved.screenWidth === 1920 ? saved : null;
      });
    });

    assert.deepEqual(pageErrors, []);
  } finally {
    await browser?.context.close().catch(() => {});
    for (const child of processes.reverse()) await stopProcess(child);
    await held?.close();
    rmSync(root, { recursive: true, force: true });
  }
});
