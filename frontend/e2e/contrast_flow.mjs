// Every text of every screen, dialog and error state that the flow reaches is readable against
// what lies behind it (4.5:1 or more) in the light, dark and OLED themes, in Chromium against
// the test host; the content browser also with no results and with the maker's service down,
// each at the window's usual and smallest sizes, and with a failed install; the content browser
// and the screenshots screen with no instance and no screenshots. A screenshot of each state is kept.
//   node e2e/contrast_flow.mjs <kelo-testhost> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { effectsClearOfOverlays, scanContrast } from "./contrast.mjs";
import {
  BROKEN_PROJECT,
  INSTANCE,
  invokeInPage,
  NO_HITS_QUERY,
  openView,
  startWorld,
  view,
} from "./manage_harness.mjs";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const MINIMUM = 4.5;
const THEMES = ["LIGHT", "DARK", "OLED"];
const WINDOW = { width: 1400, height: 900 };
const SIZES = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];
const SETTINGS_TABS = ["appearance", "features", "behavior", "language", "java", "window", "hooks", "resources"];

async function setTheme(page, theme) {
  const read = await invokeInPage(page, "get_launcher_state", {});
  assert.equal(read.ok, true, JSON.stringify(read));
  const written = await invokeInPage(page, "update_launcher_state", { newState: { ...read.value, theme } });
  assert.equal(written.ok, true, JSON.stringify(written));
}

// Escape closes the dialog or list; the state it leaves is waited for.
async function pressEscape(page) {
  await page.keyboard.press("Escape");
  await page.locator('[role="dialog"], [role="listbox"]').first().waitFor({ state: "detached" });
}

test("every text is readable in every theme", { timeout: 600_000 }, async () => {
  assert.ok(testhostArg && screenshotDir, "usage: contrast_flow.mjs <kelo-testhost> <screenshot folder>");
  mkdirSync(screenshotDir, { recursive: true });
  const world = await startWorld(resolve(testhostArg));
  const { root, origin, page, pageErrors, skinPng } = world;
  const dataDir = join(root, "data");
  const offenders = [];
  try {
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.goto(`${origin}/`);
    const selected = await invokeInPage(page, "select_version", { id: INSTANCE });
    assert.equal(selected.ok, true, JSON.stringify(selected));
    const added = await invokeInPage(page, "add_offline_profile", { username: "Steve" });
    assert.equal(added.ok, true, JSON.stringify(added));
    await invokeInPage(page, "select_profile", { id: added.value[0].id });
    const skinFile = join(root, "my.skin.png");
    writeFileSync(skinFile, skinPng);

    for (const theme of THEMES) {
      const scan = async (state) => {
        await page.waitForTimeout(450); // entry animations and late images
        await page.waitForFunction(effectsClearOfOverlays, undefined, { timeout: 10_000 });
        await page.screenshot({ path: join(screenshotDir, `contrast-${theme.toLowerCase()}-${state}.png`) });
        for (const offender of await page.evaluate(scanContrast, MINIMUM))
          offenders.push({ theme, state, ...offender });
      };

      // The first-run welcome, each of its steps.
      await page.evaluate(() => localStorage.removeItem("hasCompletedOnboarding"));
      await setTheme(page, theme);
      await page.reload();
      await page.locator(`html[data-theme="${theme.toLowerCase()}"]`).waitFor({ state: "attached" });
      const onboarding = page.locator("[data-onboarding]");
      for (const step of [0, 1, 2]) {
        await page.locator(`[data-onboarding][data-step="${step}"]`).waitFor();
        await scan(`welcome-${step}`);
        await onboarding.locator("[data-onboarding-next]").click();
      }
      await onboarding.waitFor({ state: "detached" });

      // The play area and its dialogs and lists.
      await view(page, "dashboard").locator("[data-launch-button]").waitFor();
      await scan("dashboard");
      const dialogs = [
        ["add-profile", "[data-add-profile]"],
        ["create-instance", "[data-create-instance]"],
        ["versions", "[data-version-selector] [role=combobox]"],
        ["profiles", "[data-profile-selector] [role=combobox]"],
        ["account", '[data-topbar="account"]'],
      ];
      for (const [state, opener] of dialogs) {
        await page.locator(opener).first().click();
        await page.locator('[role="dialog"], [role="listbox"]').first().waitFor();
        await scan(state);
        await pressEscape(page);
      }

      // The content browser: results, a project, the installed list.
      await openView(page, "content");
      const content = view(page, "content");
      await content.locator("[data-hit]").first().waitFor();
      await scan("content-browse");
      // An install whose file does not match its digest: the error banner (it stays while the
      // tab is browsed).
      await content.locator(`[data-hit="${BROKEN_PROJECT}"] [data-install]`).click();
      await content.locator("[data-content-error]").filter({ hasText: "SHA-1 no coincide" }).waitFor();
      await scan("content-install-failed");
      await content.locator("[data-hit=sodium]").click();
      await content.locator("[data-project=sodium] h2").waitFor();
      await scan("content-project");
      await content.locator("[data-back-to-results]").click();
      await content.locator('[data-segment="installed"]').click();
      await scan("content-installed");

      // The content browser with no results, then with the maker's service down.
      await content.locator('[data-segment="browse"]').click();
      await content.locator("[data-search]").fill(NO_HITS_QUERY);
      await content.locator("[data-search]").press("Enter");
      await content.locator("[data-search-empty]").waitFor();
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await scan(`content-empty-${size.width}x${size.height}`);
      }
      await page.route("**/api/launcher/config", (route) => route.fulfill({ status: 503, body: "" }));
      await page.reload();
      await openView(page, "content");
      await view(page, "content").locator("[data-offline]").waitFor();
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await scan(`content-offline-${size.width}x${size.height}`);
      }
      await page.unroute("**/api/launcher/config");
      await page.setViewportSize(WINDOW);

      // No instance and no screenshots: their folders moved aside, then back.
      const aside = ["instances", "versions", "screenshots"].map((name) => [
        join(dataDir, name),
        join(dataDir, `${name}.aside`),
      ]);
      for (const [from, to] of aside) renameSync(from, to);
      try {
        await page.reload();
        await openView(page, "content");
        await view(page, "content").locator('[data-target="none"]').waitFor();
        await scan("content-no-instance");
        await openView(page, "screenshots");
        await view(page, "screenshots").locator("[data-no-screenshots]").waitFor();
        await scan("screenshots-none");
      } finally {
        for (const [from, to] of aside) renameSync(to, from);
      }
      await page.reload();

      // Screenshots and the viewer.
      await openView(page, "screenshots");
      const shots = view(page, "screenshots");
      await shots.locator("[data-screenshot]").first().waitFor();
      await scan("screenshots");
      await shots.locator("[data-screenshot]").first().click();
      await page.locator("[data-screenshot-viewer] img").waitFor();
      await scan("screenshot-viewer");
      await page.locator("[data-viewer-close]").click();

      // Skins: the screen, an upload's outcome, the capes dialog.
      await openView(page, "skins");
      const skins = view(page, "skins");
      await skins.locator("[data-edit-skin]").waitFor();
      await scan("skins");
      await skins.locator("[data-skin-file]").setInputFiles(skinFile);
      await skins.locator("[data-skin-error], [data-skin-success]").first().waitFor();
      await scan("skins-outcome");
      await skins.locator("[data-edit-skin]").click();
      await page.locator("[data-capes-dialog]").waitFor();
      await page.locator("[data-cape-save]:not([disabled])").waitFor();
      await scan("capes");
      await page.locator("[data-cape-save]").click();
      await page.locator("[data-cape-error], [data-capes-dialog]").first().waitFor();
      await scan("capes-saved");
      if ((await page.locator("[data-capes-dialog]").count()) > 0) await pressEscape(page);

      // Settings, every tab.
      await openView(page, "settings");
      const settings = view(page, "settings");
      for (const tab of SETTINGS_TABS) {
        await settings.locator(`[data-tab="${tab}"]`).click();
        await settings.locator(`[data-tab-panel="${tab}"]`).waitFor();
        await scan(`settings-${tab}`);
      }
      await page.evaluate(() => window.scrollTo(0, 0));
    }

    const lines = offenders.map(
      (o) => `${o.theme} ${o.state}: "${o.text}" ${o.colour} on ${o.backdrop} = ${o.ratio}:1 (${o.where})`,
    );
    assert.deepEqual(lines, [], `texts under ${MINIMUM}:1\n${lines.join("\n")}`);
    assert.deepEqual(pageErrors, []);
  } finally {
    await world.close();
  }
});
