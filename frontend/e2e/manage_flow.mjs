// The management screens in Chromium against the loopback test host and a fake content
// service: search, open a project, install a mod into an instance and remove it; change a
// setting on every tab and read launcher_state.json; add a skin; page through screenshots.
// It also times typing a query until its 50 hits show and prints the figure.
//   node e2e/manage_flow.mjs <kelo-testhost> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import {
  closeView,
  INSTANCE,
  invokeInPage,
  openView,
  readJsonOrNull,
  startWorld,
  view,
  waitFor,
} from "./manage_harness.mjs";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const testhostPath = testhostArg && resolve(testhostArg);

test("the management screens work through the test host", { timeout: 240_000 }, async () => {
  assert.ok(testhostArg && screenshotDir, "usage: manage_flow.mjs <kelo-testhost> <screenshot folder>");
  mkdirSync(screenshotDir, { recursive: true });
  const world = await startWorld(testhostPath);
  const { root, outside, host, origin, page, blocked, pageErrors, skinPng } = world;
  try {
    await page.goto(`${origin}/`);
    await page.evaluate(() => localStorage.setItem("hasCompletedOnboarding", "true"));
    const selected = await invokeInPage(page, "select_version", { id: INSTANCE });
    assert.equal(selected.ok, true, JSON.stringify(selected));
    await page.reload();
    await view(page, "dashboard").waitFor();

    // Content: search, open a project, install into the instance, see it listed, remove it.
    await openView(page, "content");
    const content = view(page, "content");
    await content
      .locator(`[data-target]`)
      .filter({ hasText: `${INSTANCE} · Minecraft 1.21.1 · fabric` })
      .waitFor();
    await content.locator("[data-hit]").first().waitFor();
    assert.equal(await content.locator("[data-hit]").count(), 6);
    await content.locator("[data-pager]").filter({ hasText: "Page 1 of 9" }).waitFor();

    // Typing a query until its hits show, timed in the page; the answer's own time is read
    // from the content service's side as the time of the search request's round trip.
    const searchesBefore = outside.seen.searches.length;
    await content.locator("[data-search]").click();
    const typed = await page
      .evaluate(async () => {
        const field = document.querySelector("[data-search]");
        const started = performance.now();
        field.value = "Iris";
        field.dispatchEvent(new InputEvent("input", { bubbles: true, data: "Iris", inputType: "insertText" }));
        const deadline = started + 8_000;
        await new Promise((resolve, reject) => {
          const check = () => {
            const first = document.querySelector("[data-hit] .truncate");
            if (first?.textContent === "Iris result 0") resolve();
            else if (performance.now() > deadline) reject(new Error(`the hits did not show: ${first?.textContent}`));
            else requestAnimationFrame(check);
          };
          check();
        });
        const shown = performance.now();
        const call = performance
          .getEntriesByType("resource")
          .filter((e) => e.name.includes("/ipc/content_search") && e.startTime >= started)
          .at(-1);
        return { total: shown - started, sent: call ? call.startTime - started : 0, answer: call?.duration ?? 0 };
      })
      .catch(async (error) => {
        const names = await page.evaluate(() =>
          [...document.querySelectorAll("[data-hit]")].map((e) => e.textContent.slice(0, 30)),
        );
        await page.screenshot({ path: join(screenshotDir, "content-failed.png") });
        throw new Error(
          `${error.message}; searches: ${JSON.stringify(outside.seen.searches.map((s) => s.query))}; shown: ${names}`,
        );
      });
    await waitFor("the typed search at the service", () => outside.seen.searches.length > searchesBefore);
    assert.equal(outside.seen.searches.at(-1).query, "Iris");
    const overhead = typed.total - typed.answer - 350;
    console.log(
      `typing to 50 hits: ${typed.total.toFixed(0)} ms = 350 ms debounce + ${typed.answer.toFixed(0)} ms back end + ${overhead.toFixed(0)} ms interface`,
    );

    await content.locator("[data-hit=sodium]").click();
    await content.locator("[data-project=sodium] h2").filter({ hasText: "Sodium" }).waitFor();
    assert.match(await content.locator("[data-project-body]").textContent(), /…$/);
    await page.screenshot({ path: join(screenshotDir, "content-project.png") });
    await content.locator("[data-project=sodium] [data-install]").click();
    await content.locator("[data-project=sodium] [data-install]").filter({ hasText: "Installed" }).waitFor();
    const manifest = readJsonOrNull(join(host.dataDir, "instances", INSTANCE, ".kelo", "content.json"));
    assert.ok(JSON.stringify(manifest).includes("sodium-0.6.0.jar"), JSON.stringify(manifest));
    readFileSync(join(host.dataDir, "instances", INSTANCE, "mods", "sodium-0.6.0.jar"));

    await content.locator('[data-segment="installed"]').filter({ hasText: "Instalados (1)" }).click();
    await content.locator('[data-installed="sodium-0.6.0.jar"]').waitFor();
    await page.screenshot({ path: join(screenshotDir, "content-installed.png") });
    await content.locator('[data-installed="sodium-0.6.0.jar"] [data-remove]').click();
    await content.getByText("No content installed in this instance.").waitFor();
    await content.locator('[data-segment="browse"]').click();
    await content.locator("[data-hit]").first().waitFor();
    await page.screenshot({ path: join(screenshotDir, "content-browse.png") });
    await closeView(page, "content");

    // Settings: one change on every tab, each kept in launcher_state.json.
    await openView(page, "settings");
    const settings = view(page, "settings");
    const sw = (key) => settings.locator(`[data-setting="${key}"] [role="switch"]`);
    const steps = [
      ["appearance", () => settings.locator('[data-theme-option="LIGHT"]').click(), (s) => s.theme === "LIGHT"],
      ["features", () => sw("showFilesTab").click(), (s) => s.showFilesTab === false],
      ["behavior", () => sw("compactMode").click(), (s) => s.compactMode === true],
      ["language", () => settings.locator('[data-language="SPANISH"]').click(), (s) => s.language === "SPANISH"],
      ["java", () => settings.locator("[data-apply-aikar]").click(), (s) => s.jvmArguments.startsWith("-XX:+UseG1GC")],
      ["window", () => settings.locator('[data-preset="1280x720"]').click(), (s) => s.screenWidth === 1280],
      [
        "hooks",
        () => settings.locator('[data-setting="wrapperCommand"] input').fill("gamemoderun"),
        (s) => s.wrapperCommand === "gamemoderun",
      ],
      [
        "resources",
        () => settings.locator('[data-setting="maxConcurrentWrites"] input').fill("7"),
        (s) => s.maxConcurrentWrites === 7,
      ],
    ];
    const stateFile = join(host.dataDir, "launcher_state.json");
    for (const [tab, change, kept] of steps) {
      await settings.locator(`[data-tab="${tab}"]`).click();
      await settings.locator(`[data-tab-panel="${tab}"]`).waitFor();
      await change();
      await waitFor(`the ${tab} change in launcher_state.json`, () => {
        const saved = readJsonOrNull(stateFile);
        return saved && kept(saved) ? saved : null;
      });
      if (tab === "resources") {
        await settings.locator("[data-storage-total]").filter({ hasNotText: "—" }).waitFor();
        await settings.locator("[data-verify]").click();
        await settings.locator("[data-storage-status]").waitFor();
      }
      await page.screenshot({ path: join(screenshotDir, `settings-${tab}.png`) });
    }
    await settings.locator('[data-tab="appearance"]').click();
    await settings.locator('[data-theme-option="DARK"]').click();
    await settings.locator('[data-tab="language"]').click();
    await settings.locator('[data-language="ENGLISH"]').click();
    await waitFor("theme and language back", () => {
      const saved = readJsonOrNull(stateFile);
      return saved?.theme === "DARK" && saved?.language === "ENGLISH";
    });
    await closeView(page, "settings");

    // Skins: an offline profile, a skin from a file saved to the wardrobe and applied.
    const added = await invokeInPage(page, "add_offline_profile", { username: "Steve" });
    assert.equal(added.ok, true, JSON.stringify(added));
    await invokeInPage(page, "select_profile", { id: added.value[0].id });
    await page.reload();
    await view(page, "dashboard").waitFor();
    await openView(page, "skins");
    const skins = view(page, "skins");
    const skinFile = join(root, "my.skin.png");
    writeFileSync(skinFile, skinPng);
    await skins.locator("[data-skin-file]").setInputFiles(skinFile);
    await skins.locator("[data-skin-error], [data-skin-success]").first().waitFor();
    await skins.locator("[data-saved-skin] span").filter({ hasText: "my.skin" }).waitFor();
    const wardrobe = readJsonOrNull(join(host.dataDir, "wardrobe.json"));
    assert.ok(JSON.stringify(wardrobe).includes('"my.skin"'), JSON.stringify(wardrobe));
    const outcome = await skins.locator("[data-skin-error], [data-skin-success]").first().textContent();
    console.log(`applying the uploaded skin: ${outcome}`);
    await page.screenshot({ path: join(screenshotDir, "skins.png") });
    await closeView(page, "skins");

    // Screenshots: ten across the data folder and the instance, eight on the first page.
    await openView(page, "screenshots");
    const shots = view(page, "screenshots");
    await shots.locator("[data-screenshot]").first().waitFor();
    assert.equal(await shots.locator("[data-screenshot]").count(), 8);
    await page.screenshot({ path: join(screenshotDir, "screenshots.png") });
    await shots.locator("[data-pager-next]").click();
    await shots.locator("[data-pager]").filter({ hasText: "Page 2 of 2" }).waitFor();
    assert.equal(await shots.locator("[data-screenshot]").count(), 2);
    const captions = await shots.locator("[data-caption]").allTextContents();
    assert.ok(
      captions.every((c) => c.includes("_10.00.00.png")),
      captions.join(", "),
    );
    await shots.locator("[data-screenshot]").first().click();
    await page.locator("[data-screenshot-viewer] img").waitFor();
    await page.screenshot({ path: join(screenshotDir, "screenshot-viewer.png") });
    await page.locator("[data-viewer-close]").click();
    await closeView(page, "screenshots");

    if (blocked.length > 0) console.log(`blocked outside requests: ${blocked.join(", ")}`);
    assert.deepEqual(pageErrors, []);
  } finally {
    await world.close();
  }
});
