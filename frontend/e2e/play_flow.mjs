// From an empty data folder to a running FakeGame by clicking alone, in Chromium against the
// test host and the real back end on the fixture mirror: onboarding with an offline profile,
// an instance created and selected, a downloadable version launched through its stages, the
// instance's game held running and released, onboarding never shown again; and Premium disabled while the maker's service is down.
//   node e2e/play_flow.mjs <kelo-testhost> <kelo-fixture-mirror> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { startBrowser, startMirror, startTestHost, stopProcess, waitFor } from "./harness.mjs";

const [testhostArg, mirrorArg, screenshotDir] = process.argv.slice(2);
const GAME = "1.20.4";

// The launch button's faces as they change, kept by the page.
const RECORD_FACES = `
  window.__faces = [];
  const seen = () => {
    const face = document.querySelector("[data-launch-button]")?.getAttribute("data-face");
    if (face && window.__faces.at(-1) !== face) window.__faces.push(face);
  };
  new MutationObserver(seen).observe(document.body, { subtree: true, attributes: true, childList: true });
  seen();
`;

async function withWorld(service, body) {
  assert.ok(testhostArg && mirrorArg && screenshotDir, "usage: play_flow.mjs <testhost> <mirror> <screenshots>");
  const root = mkdtempSync(join(tmpdir(), "kelo-play-"));
  const processes = [];
  let browser;
  try {
    const endpointsFile = join(root, "endpoints.json");
    processes.push(await startMirror(resolve(mirrorArg), root, endpointsFile, service));
    const dataDir = join(root, "data");
    const host = await startTestHost(resolve(testhostArg), root, dataDir, endpointsFile);
    processes.push(host.child);
    browser = await startBrowser(root);
    const { page, pageErrors } = browser;
    page.on("dialog", (dialog) => {
      pageErrors.push(`alert: ${dialog.message()}`);
      void dialog.dismiss();
    });
    mkdirSync(screenshotDir, { recursive: true });
    await body({ page, origin: host.origin, root, dataDir });
    assert.deepEqual(pageErrors, []);
  } finally {
    await browser?.context.close().catch(() => {});
    for (const child of processes.reverse()) await stopProcess(child);
    rmSync(root, { recursive: true, force: true });
  }
}

const shot = (page, name) => page.screenshot({ path: join(screenshotDir, `play-${name}.png`) });

test("a new user reaches a running game by clicking", { timeout: 240_000 }, async () => {
  await withWorld("up", async ({ page, origin, root, dataDir }) => {
    await page.goto(`${origin}/`);

    // Onboarding: language, then a profile through the embedded selector, then ready.
    const onboarding = page.locator("[data-onboarding]");
    await onboarding.waitFor({ state: "visible" });
    await page.locator("[data-language-grid] [data-language]").first().waitFor();
    assert.equal(await page.locator("[data-language]").count(), 10);
    await shot(page, "onboarding-welcome");
    await onboarding.locator("[data-onboarding-next]").click();
    await page.locator('[data-onboarding][data-step="1"]').waitFor();
    await onboarding.locator("[data-add-profile]").click();
    const dialog = page.locator('[role="dialog"]');
    await dialog.waitFor();
    // The service answers: Premium can be chosen.
    assert.equal(await dialog.locator('[data-profile-kind="premium"]').isDisabled(), false);
    await dialog.locator("#offline-name").fill("  Steve ");
    await shot(page, "add-profile");
    await dialog.locator('button[type="submit"]').click();
    await dialog.waitFor({ state: "detached" });
    await onboarding.locator("[data-profile-selector] [role=combobox]", { hasText: "Steve" }).waitFor();
    await shot(page, "onboarding-profile");
    await onboarding.locator("[data-onboarding-next]").click();
    await page.locator('[data-onboarding][data-step="2"]').waitFor();
    await onboarding.locator("[data-onboarding-next]").click();
    await onboarding.waitFor({ state: "detached" });

    const versions = page.locator("[data-version-selector] [role=combobox]");
    const button = page.locator("[data-launch-button]");
    // A new instance on the FakeGame version, selected once made (before that version is
    // installed, while the dialog still offers it).
    await page.locator("[data-create-instance]").click();
    await dialog.waitFor();
    await dialog.locator("[data-select=loader] [role=combobox]").click();
    await page.locator("[data-select=loader] [role=option]", { hasText: "Vanilla" }).click();
    await dialog.locator("[data-select=game-version] [role=combobox]").click();
    await page.locator("[data-select=game-version] [role=option]", { hasText: GAME }).click();
    await dialog.locator("#instance-name").fill("Flow Pack");
    await shot(page, "create-instance");
    await dialog.locator("[data-create]").click();
    await dialog.waitFor({ state: "detached" });
    await page.locator("[data-version-selector] [role=combobox]", { hasText: "flow-pack" }).waitFor();
    await page.locator("[data-instance-actions]").waitFor();
    await page.locator('[data-launch-button][data-face="idle"]', { hasText: "Play" }).waitFor();
    await shot(page, "instance-selected");

    // Pick the downloadable FakeGame version.
    await versions.click();
    await page.locator("[data-version-search]").fill(GAME);
    await shot(page, "version-search");
    await page.locator(`[data-version-id="${GAME}"]`).first().click();
    await page.locator("[data-version-selector] [role=combobox]", { hasText: GAME }).waitFor();
    await page.locator('[data-launch-button][data-face="idle"]', { hasText: "Download" }).waitFor();
    await shot(page, "dashboard-idle");

    // Launch: through the stages to running, and back to idle when the game ends.
    await page.evaluate(RECORD_FACES);
    await button.click();
    await waitFor(
      "the game to start and end",
      async () => {
        const faces = await page.evaluate(() => window.__faces);
        return faces.join(" ") === "idle launching running idle" ? faces : null;
      },
      180_000,
    );
    await page.locator('[data-launch-button][data-face="idle"]', { hasText: "Download" }).waitFor();

    // Back to the instance; its game waits for a file.
    await versions.click();
    await page.locator("[data-version-search]").fill("flow");
    await page.locator('[data-version-id="flow-pack"]').click();
    await page.locator("[data-instance-actions]").waitFor();
    await page.locator('[data-launch-button][data-face="idle"]', { hasText: "Play" }).waitFor();
    const release = join(root, "release-game");
    writeFileSync(join(dataDir, "instances", "flow-pack", "fakegame.txt"), `print waiting\nwait-for ${release}\n`);
    await button.click();
    await page.locator('[data-launch-button][data-face="running"]', { hasText: "Game is running" }).waitFor({
      timeout: 120_000,
    });
    await shot(page, "running");
    // Leaving the dashboard and coming back keeps the running face.
    await page.locator('[data-topbar="settings"]').click();
    await page.locator('[data-shown-view="settings"]').waitFor();
    await page.locator('[data-topbar="settings"]').click();
    await page.locator('[data-launch-button][data-face="running"]').waitFor();
    writeFileSync(release, "");
    await page.locator('[data-launch-button][data-face="idle"]').waitFor({ timeout: 60_000 });

    // Onboarding is done for good; the selections are the back end's.
    await page.reload();
    await page.locator("[data-launch-button]").waitFor();
    await page.locator("[data-profile-selector] [role=combobox]", { hasText: "Steve" }).waitFor();
    await page.locator("[data-version-selector] [role=combobox]", { hasText: "flow-pack" }).waitFor();
    assert.equal(await page.locator("[data-onboarding]").count(), 0);
    await shot(page, "after-reload");
  });
});

test("with the maker's service down Premium is unavailable and offline still works", { timeout: 120_000 }, async () => {
  await withWorld("down", async ({ page, origin }) => {
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    await page.reload();
    await page.locator("[data-add-profile]").click();
    const premium = page.locator('[data-profile-kind="premium"]');
    await waitFor("the probe to mark the service down", () => premium.isDisabled());
    assert.equal(await premium.getAttribute("title"), "Unavailable");
    await page.locator("#offline-name").fill("Alex");
    await page.locator('[role="dialog"] button[type="submit"]').click();
    await page.locator("[data-profile-selector] [role=combobox]", { hasText: "Alex" }).waitFor();
  });
});
