// What covers the window, in Chromium against the test host on the fixture mirror: the seasonal
// layers draw nothing over the first-run welcome; the welcome is drawn whole under the top bar at
// two window sizes, the bar's view buttons out of reach; the add-profile, create-instance,
// delete-confirm, account and capes dialogs cover the whole window at two window sizes, with the
// top bar out of reach of the pointer and the keyboard and their header and actions in view; the
// event-code field keeps the keyboard; a settings tab chosen at the row's edge is drawn whole; the
// screenshot viewer's close button stands clear of the window's buttons and of the picture.
//   node e2e/overlays_flow.mjs <kelo-testhost> <kelo-fixture-mirror> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { invokeInPage, startBrowser, startMirror, startTestHost, STEP_TIMEOUT_MS, stopProcess } from "./harness.mjs";
import { png } from "./manage_harness.mjs";

const [testhostArg, mirrorArg, screenshotDir] = process.argv.slice(2);
const GAME = "1.20.4";
const SIZES = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

// Whether `element` is drawn whole: the middles of its edges, 2 px inside (rounded corners take
// no pointer), hit the element itself.
const DRAWN_WHOLE = `((element) => {
  const r = element.getBoundingClientRect();
  const x = (r.left + r.right) / 2;
  const y = (r.top + r.bottom) / 2;
  return [[x, r.top + 2], [x, r.bottom - 2], [r.left + 2, y], [r.right - 2, y]].every(([px, py]) => px >= 0 && py >= 0
    && px < innerWidth && py < innerHeight && element.contains(document.elementFromPoint(px, py)));
})`;

// The elements hit at a grid of points over the welcome card while every seasonal element takes
// the pointer: each point must land in the welcome overlay.
const WELCOME_HITS = `(() => {
  const style = document.createElement("style");
  style.textContent = "[data-seasonal-layer], [data-seasonal-layer] * { pointer-events: auto !important; }";
  document.head.append(style);
  const card = document.querySelector("[data-onboarding] > *").getBoundingClientRect();
  const misses = [];
  for (let i = 1; i < 6; i++)
    for (let j = 1; j < 6; j++) {
      const x = card.left + (card.width * i) / 6;
      const y = card.top + (card.height * j) / 6;
      const hit = document.elementFromPoint(x, y);
      if (!hit?.closest("[data-onboarding]")) misses.push([Math.round(x), Math.round(y), hit?.outerHTML.slice(0, 80)]);
    }
  style.remove();
  return misses;
})()`;

// The open dialog as the window shows it.
const DIALOG_GEOMETRY = `(() => {
  const overlay = document.querySelector("[data-dialog-overlay]").getBoundingClientRect();
  const panel = document.querySelector("[role=dialog]").getBoundingClientRect();
  const settings = document.querySelector('[data-topbar="settings"]').getBoundingClientRect();
  const at = (x, y) => document.elementFromPoint(x, y);
  // An inert element takes no pointer, so the page is hit-tested as if it were not inert: what
  // is drawn on top answers.
  const root = document.getElementById("root");
  const pageInert = root.inert;
  root.inert = false;
  const topBarCovered = !!at(settings.left + settings.width / 2, settings.top + settings.height / 2)?.closest("[data-dialog-overlay]");
  root.inert = pageInert;
  return {
    overlay: [overlay.left, overlay.top, overlay.width, overlay.height],
    viewport: [0, 0, innerWidth, innerHeight],
    topBarCovered,
    panelTopShown: !!at(panel.left + panel.width / 2, panel.top + 2)?.closest("[role=dialog]"),
    // The title, the close button and the last button (the dialog's own action) drawn whole.
    cut: [
      document.querySelector("[role=dialog] h2"),
      document.querySelector("[role=dialog] [data-dialog-close]"),
      [...document.querySelectorAll("[role=dialog] button")].at(-1),
    ].filter((element) => !${DRAWN_WHOLE}(element)).map((element) => element.outerHTML.slice(0, 60)),
    pageInert,
    settings: [settings.left + settings.width / 2, settings.top + settings.height / 2],
  };
})()`;

async function withWorld(body) {
  assert.ok(testhostArg && mirrorArg && screenshotDir, "usage: overlays_flow.mjs <testhost> <mirror> <screenshots>");
  const root = mkdtempSync(join(tmpdir(), "kelo-overlays-"));
  const processes = [];
  let browser;
  try {
    const endpointsFile = join(root, "endpoints.json");
    processes.push(await startMirror(resolve(mirrorArg), root, endpointsFile));
    const host = await startTestHost(resolve(testhostArg), root, join(root, "data"), endpointsFile);
    processes.push(host.child);
    browser = await startBrowser(root);
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(String(error)));
    mkdirSync(screenshotDir, { recursive: true });
    await body({ page, origin: host.origin, dataDir: join(root, "data") });
    assert.deepEqual(pageErrors, []);
  } finally {
    await browser?.context.close().catch(() => {});
    for (const child of processes.reverse()) await stopProcess(child);
    rmSync(root, { recursive: true, force: true });
  }
}

const shot = (page, name) => page.screenshot({ path: join(screenshotDir, `overlays-${name}.png`) });
const settled = (page) =>
  page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== "running" || a.effect.getComputedTiming().iterations === Infinity),
  );

test("nothing draws over the first-run welcome", { timeout: 120_000 }, async () => {
  await withWorld(async ({ page, origin }) => {
    await page.goto(`${origin}/`);
    await page.locator("[data-onboarding] [data-language]").first().waitFor();
    for (const [at, drawn] of [
      ["2026-12-24T20:00:00", ".pen-writing"],
      ["2026-12-31T23:59:50", "[data-countdown]"],
      ["2027-01-01T12:00:00", "[data-greetings]"],
    ]) {
      await page.evaluate((time) => window.__KELO_CLOCK__.set(time), at);
      await page.locator(`[data-seasonal-layer] ${drawn}`).first().waitFor({ state: "attached" });
      await page.waitForTimeout(300);
      assert.deepEqual(await page.evaluate(WELCOME_HITS), [], `drawn over the welcome at ${at}`);
      await shot(page, `welcome-${at.slice(5, 10)}`);
    }
  });
});

// The welcome card drawn whole below the top bar, the bar's settings button where it is.
const WELCOME_GEOMETRY = `(() => {
  const card = document.querySelector("[data-onboarding] > *").getBoundingClientRect();
  const bar = document.querySelector('[data-topbar="settings"]').getBoundingClientRect();
  return {
    belowBar: card.top >= bar.bottom,
    inWindow: card.left >= 0 && card.right <= innerWidth && card.bottom <= innerHeight,
    whole: ${DRAWN_WHOLE}(document.querySelector("[data-onboarding] > *"))
      && ${DRAWN_WHOLE}(document.querySelector("[data-onboarding] [data-onboarding-next]")),
    settings: [bar.left + bar.width / 2, bar.top + bar.height / 2],
  };
})()`;

test("the first-run welcome is whole and the view buttons are out of reach", { timeout: 120_000 }, async () => {
  await withWorld(async ({ page, origin }) => {
    await page.emulateMedia({ reducedMotion: "reduce" });
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await page.goto(`${origin}/`);
      await page.evaluate(() => localStorage.removeItem("hasCompletedOnboarding"));
      await page.reload();
      for (const step of [0, 1, 2]) {
        const what = `step ${step} at ${size.width}x${size.height}`;
        await page.locator(`[data-onboarding][data-step="${step}"]`).waitFor();
        await settled(page);
        const seen = await page.evaluate(WELCOME_GEOMETRY);
        assert.deepEqual(
          [seen.belowBar, seen.inWindow, seen.whole],
          [true, true, true],
          `${what}: below the bar, in the window, drawn whole`,
        );
        await shot(page, `welcome-step-${step}-${size.width}x${size.height}`);
        await page.mouse.click(...seen.settings);
        assert.equal(await page.locator('[data-shown-view="settings"]').count(), 0, `${what}: the settings opened`);
        for (let i = 0; i < 14; i++) {
          await page.keyboard.press("Tab");
          const reached = await page.evaluate(() => document.activeElement?.closest("[data-topbar]")?.dataset.topbar);
          assert.ok(
            !["settings", "skins", "content", "screenshots", "account"].includes(reached),
            `${what}: Tab reached ${reached}`,
          );
        }
        await page.locator("[data-onboarding] [data-onboarding-next]").click();
      }
      await page.locator("[data-onboarding]").waitFor({ state: "detached" });
    }
  });
});

test("every dialog covers the window and leaves nothing else usable", { timeout: 240_000 }, async () => {
  await withWorld(async ({ page, origin }) => {
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    await page.reload();
    const dialog = page.locator('[role="dialog"]');

    // An installed instance, selected, for the delete confirmation.
    await page.locator("[data-create-instance]").click();
    await dialog.locator("[data-select=loader] [role=combobox]").click();
    await page.locator("[data-select=loader] [role=option]", { hasText: "Vanilla" }).click();
    await dialog.locator("[data-select=game-version] [role=combobox]").click();
    await page.locator("[data-select=game-version] [role=option]", { hasText: GAME }).click();
    await dialog.locator("#instance-name").fill("Cover Pack");
    await dialog.locator("[data-create]").click();
    await dialog.waitFor({ state: "detached" });
    await page.locator("[data-instance-actions]").waitFor();

    // A player for the skins screen's capes dialog.
    const added = await invokeInPage(page, "add_offline_profile", { username: "Steve" });
    assert.equal(added.ok, true, JSON.stringify(added));
    await invokeInPage(page, "select_profile", { id: added.value[0].id });
    await page.reload();
    await page.locator("[data-instance-actions]").waitFor();

    for (const size of SIZES) {
      await page.setViewportSize(size);
      for (const [name, trigger, shown = "dashboard", ready = "[role=dialog]"] of [
        ["add-profile", "[data-add-profile]"],
        ["create-instance", "[data-create-instance]"],
        ["delete-confirm", "[data-delete-instance]"],
        ["account", '[data-topbar="account"]'],
        ["capes", "[data-edit-skin]", "skins", "[data-cape-save]:not([disabled])"],
      ]) {
        const what = `${name} at ${size.width}x${size.height}`;
        if (shown !== "dashboard") {
          await page.locator(`[data-topbar="${shown}"]`).click();
          await page.locator(`[data-shown-view="${shown}"] ${trigger}`).waitFor();
        }
        await page.locator(trigger).click();
        await page.locator(ready).waitFor();
        await dialog.waitFor();
        await settled(page);
        const seen = await page.evaluate(DIALOG_GEOMETRY);
        assert.deepEqual(seen.overlay, seen.viewport, `${what}: the overlay's box`);
        assert.equal(seen.topBarCovered, true, `${what}: the top bar is under the overlay`);
        assert.equal(seen.panelTopShown, true, `${what}: the dialog's top edge is drawn`);
        assert.deepEqual(seen.cut, [], `${what}: cut from view`);
        assert.equal(seen.pageInert, true, `${what}: the page under it is inert`);
        await shot(page, `${name}-${size.width}x${size.height}`);

        // The keyboard goes round the dialog only.
        for (let i = 0; i < 14; i++) {
          await page.keyboard.press("Tab");
          assert.equal(
            await page.evaluate(() => !!document.activeElement?.closest("[data-layer]")),
            true,
            `${what}: Tab ${i + 1} left the dialog`,
          );
        }
        // A press where the settings button is reaches the overlay, not the top bar.
        await page.mouse.click(...seen.settings);
        await dialog.waitFor({ state: "detached" });
        assert.equal(await page.locator(`[data-shown-view="${shown}"]`).count(), 1, `${what}: the view changed`);
        assert.equal(await page.evaluate(() => document.getElementById("root").inert), false);
        if (shown !== "dashboard") {
          await page.locator(`[data-shown-view="${shown}"] [data-view-close]`).click();
          await page.locator('[data-shown-view="dashboard"]').waitFor();
        }
      }
    }
  });
});

test("the event-code field keeps the keyboard through refusals", { timeout: 120_000 }, async () => {
  await withWorld(async ({ page, origin }) => {
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    await page.reload();
    const field = page.locator("[data-event-code]");
    await field.click();
    await page.keyboard.type("12345678");
    assert.equal(await field.inputValue(), "12345678");
    // Each refusal starts the shake anew, also after the previous one has ended.
    await field.evaluate((input) => {
      window.__shakes = 0;
      input.addEventListener("animationstart", () => window.__shakes++);
    });
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__shakes === 1);
    await field.evaluate((input) => Promise.all(input.getAnimations().map((a) => a.finished)));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__shakes === 2);
    await page.keyboard.press("Backspace");
    assert.equal(await field.inputValue(), "1234567-");
    assert.equal(await field.evaluate((input) => document.activeElement === input), true);
  });
});

// Where a tab stands in its row: drawn whole, and the middle of the part of it in view.
const TAB_PLACE = `((id) => {
  const row = document.querySelector("[data-tab-row]").getBoundingClientRect();
  const tab = document.querySelector(\`[data-tab="\${id}"]\`).getBoundingClientRect();
  const left = Math.max(row.left, tab.left);
  const right = Math.min(row.right, tab.right);
  return { whole: tab.left >= row.left && tab.right <= row.right, press: [(left + right) / 2, tab.top + tab.height / 2] };
})`;

// The viewer's close button against the window's own buttons and the picture: the boxes it overlaps.
const VIEWER_OVERLAPS = `(() => {
  const close = document.querySelector("[data-viewer-close]").getBoundingClientRect();
  const overlaps = (r) => close.left < r.right && r.left < close.right && close.top < r.bottom && r.top < close.bottom;
  const boxes = [...document.querySelectorAll("[data-topbar]"), document.querySelector("[data-screenshot-viewer] img")];
  return boxes.filter((element) => overlaps(element.getBoundingClientRect()))
    .map((element) => element.dataset.topbar ?? element.tagName);
})()`;

test("the settings' tabs and languages and the screenshot viewer are drawn whole", { timeout: 180_000 }, async () => {
  await withWorld(async ({ page, origin, dataDir }) => {
    mkdirSync(join(dataDir, "screenshots"), { recursive: true });
    writeFileSync(join(dataDir, "screenshots", "2026-03-01_12.00.00.png"), png(1920, 1080, [40, 120, 90, 255]));
    await page.setViewportSize({ width: 900, height: 600 });
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    await page.reload();

    // At 900 x 600 the last tab is cut at the row's right edge at first; then the first one,
    // scrolled away. Each is chosen with a press on the part of it in view.
    await page.locator('[data-topbar="settings"]').click();
    await page.locator("[data-tab-row]").waitFor();
    for (const tab of ["resources", "appearance"]) {
      const before = await page.evaluate(`${TAB_PLACE}("${tab}")`);
      assert.equal(before.whole, false, `the ${tab} tab is cut before it is chosen (the row holds every tab)`);
      await page.mouse.click(...before.press);
      await page.locator(`[data-tab-panel="${tab}"]`).waitFor();
      await settled(page);
      assert.equal((await page.evaluate(`${TAB_PLACE}("${tab}")`)).whole, true, `the chosen ${tab} tab is cut`);
    }

    // At 1280 x 800 every language is in view at once.
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator('[data-tab="language"]').click();
    await page.locator('[data-tab-panel="language"] [data-language]').first().waitFor();
    await settled(page);
    const cut = await page.evaluate(`[...document.querySelectorAll('[data-tab-panel="language"] [data-language]')]
      .filter((button) => !${DRAWN_WHOLE}(button)).map((button) => button.dataset.language)`);
    assert.deepEqual(cut, [], "languages cut from view at 1280x800");
    await page.locator('[data-shown-view="settings"] [data-view-close]').click();
    await page.locator('[data-shown-view="dashboard"]').waitFor();

    for (const size of SIZES) {
      await page.setViewportSize(size);
      await page.locator('[data-topbar="screenshots"]').click();
      await page.locator("[data-screenshot]").first().click();
      await page.locator("[data-screenshot-viewer] img").waitFor();
      await settled(page);
      assert.deepEqual(
        await page.evaluate(VIEWER_OVERLAPS),
        [],
        `the viewer's close button at ${size.width}x${size.height}`,
      );
      await shot(page, `screenshot-viewer-${size.width}x${size.height}`);
      await page.keyboard.press("Escape");
      await page.locator("[data-screenshot-viewer]").waitFor({ state: "detached" });
      await page.locator('[data-shown-view="screenshots"] [data-view-close]').click();
      await page.locator('[data-shown-view="dashboard"]').waitFor();
    }
  });
});
