// The seasonal layers in Chromium against the test host. Not told that it paints on the processor
// (as on a machine with a GPU), the page redraws the whole snow canvas on every frame and the
// countdown's digits flip; told so, a view change while snow falls runs the page's own
// animations, none of them held, and the digits still flip while the views keep changing.
//   node e2e/seasonal_flow.mjs <kelo-testhost> <screenshot folder>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import {
  startBrowser,
  startOutsideServer,
  startTestHost,
  stopProcess,
  stopServer,
  writeEndpoints,
} from "./harness.mjs";

const [testhostArg, screenshotDir] = process.argv.slice(2);

// Over `frames` consecutive animation frames, which thirds of the canvas's height changed from
// one frame to the next; each entry is [top, middle, bottom].
const CHANGED_THIRDS = `(async (frames) => {
  const canvas = document.querySelector('[data-seasonal-canvas="snow"]');
  const ctx = canvas.getContext("2d");
  const read = () => ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  const next = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  await next();
  let previous = read();
  const changes = [];
  for (let i = 0; i < frames; i++) {
    await next();
    const current = read();
    const row = canvas.width * 4;
    const thirds = [0, 1, 2].map((third) => {
      const from = Math.round((third * canvas.height) / 3) * row;
      const to = Math.round(((third + 1) * canvas.height) / 3) * row;
      for (let at = from; at < to; at++) if (current[at] !== previous[at]) return true;
      return false;
    });
    changes.push(thirds);
    previous = current;
  }
  return changes;
})`;

// The countdown's digits' turn about their horizontal axis, in degrees, on each of the frames
// over `ms` milliseconds: the largest of any digit's on that frame.
const DIGIT_TURNS = `(async (ms) => {
  const turns = [];
  const start = performance.now();
  while (performance.now() - start < ms) {
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    let largest = 0;
    for (const digit of document.querySelectorAll(".countdown-digit")) {
      const m = new DOMMatrix(getComputedStyle(digit).transform === "none" ? undefined : getComputedStyle(digit).transform);
      largest = Math.max(largest, Math.abs((Math.atan2(m.m23, m.m22) * 180) / Math.PI));
    }
    turns.push(Math.round(largest));
  }
  return turns;
})`;

// The page's own animations (outside the seasonal layers) over `ms` milliseconds after a view
// button is pressed: on each frame, how many ran and how many were paused.
const VIEW_CHANGE_ANIMATIONS = `(async (ms) => {
  document.querySelector('[data-topbar="settings"]').click();
  const frames = [];
  const start = performance.now();
  while (performance.now() - start < ms) {
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const own = document.getAnimations().filter((a) => !a.effect?.target?.closest?.("[data-seasonal-layer]"));
    frames.push({
      running: own.filter((a) => a.playState === "running").length,
      paused: own.filter((a) => a.playState === "paused").map((a) => a.animationName ?? a.effect?.target?.tagName),
    });
  }
  return frames;
})`;

// Presses a top-bar button every 400 ms for `ms` milliseconds (each opens its screen, the next press
// of the same one goes back), while the digits' turns are read on every frame.
const DIGIT_TURNS_WHILE_VIEWS_CHANGE = `(async (ms) => {
  const names = ["screenshots", "skins", "content", "settings"];
  const buttons = names.map((name) => document.querySelector('[data-topbar="' + name + '"]'));
  let presses = 0;
  const timer = setInterval(() => buttons[Math.floor(presses++ / 2) % buttons.length]?.click(), 400);
  try {
    return await (${DIGIT_TURNS})(ms);
  } finally {
    clearInterval(timer);
  }
})`;

async function withPage(options, body) {
  const root = mkdtempSync(join(tmpdir(), "kelo-seasonal-"));
  const outside = await startOutsideServer();
  writeEndpoints(join(root, "endpoints.json"), outside.base);
  const host = await startTestHost(resolve(testhostArg), root, join(root, "data"), join(root, "endpoints.json"));
  const browser = await startBrowser(root);
  try {
    const { page } = browser;
    // The welcome passed; the advertising frames' sandboxed documents have no storage.
    await page.addInitScript(() => {
      if (window === window.top) localStorage.setItem("hasCompletedOnboarding", "true");
    });
    if (options.processor) await page.addInitScript(() => Object.assign(window, { __KELO_PAINTING__: "processor" }));
    await page.goto(`${host.origin}/`);
    await page.locator('[data-view="dashboard"]').waitFor();
    await body(page);
    assert.deepEqual(browser.pageErrors, []);
  } finally {
    await browser.context.close();
    await stopProcess(host.child);
    await stopServer(outside.server);
    rmSync(root, { recursive: true, force: true });
  }
}

test("with a GPU the snow canvas changes in every third of its height on every frame", async () => {
  await withPage({}, async (page) => {
    await page.evaluate(() => window.__KELO_CLOCK__.set("2026-12-16T18:00:00"));
    await page.locator('[data-seasonal-canvas="snow"]').waitFor({ state: "attached" });
    await page.waitForTimeout(1500);
    const changes = await page.evaluate(`${CHANGED_THIRDS}(24)`);
    const partial = changes.filter((thirds) => !thirds.every(Boolean));
    assert.deepEqual(partial, [], `frames that left a third of the snow unchanged: ${JSON.stringify(changes)}`);
    if (screenshotDir) {
      mkdirSync(screenshotDir, { recursive: true });
      await page.screenshot({ path: join(screenshotDir, "seasonal-16-december.png") });
    }
  });
});

// A digit that only fades never turns; one flipping in passes through the middle of its turn.
function assertAFlip(turns) {
  assert.ok(
    turns.some((turn) => turn >= 20 && turn <= 70),
    `no digit passed through a flip: ${JSON.stringify(turns)}`,
  );
}

test("with a GPU the countdown's digits flip about their horizontal axis", async () => {
  await withPage({}, async (page) => {
    await page.evaluate(() => window.__KELO_CLOCK__.set("2026-12-31T23:59:40"));
    await page.locator(".countdown-digit").first().waitFor({ state: "attached" });
    assertAFlip(await page.evaluate(`${DIGIT_TURNS}(2500)`));
  });
});

test("painting on the processor, a view change while snow falls runs its own animations", async () => {
  await withPage({ processor: true }, async (page) => {
    await page.evaluate(() => window.__KELO_CLOCK__.set("2026-12-16T18:00:00"));
    await page.locator('[data-seasonal-canvas="snow"]').waitFor({ state: "attached" });
    await page.waitForTimeout(1000);
    const frames = await page.evaluate(`${VIEW_CHANGE_ANIMATIONS}(900)`);
    assert.ok(
      frames.some((f) => f.running > 0),
      `the view change ran no animation: ${JSON.stringify(frames)}`,
    );
    const held = frames.filter((f) => f.paused.length > 0);
    assert.deepEqual(held, [], "the page's animations were held");
  });
});

test("painting on the processor, the countdown's digits flip while the views keep changing", async () => {
  await withPage({ processor: true }, async (page) => {
    await page.evaluate(() => window.__KELO_CLOCK__.set("2026-12-31T23:59:40"));
    await page.locator(".countdown-digit").first().waitFor({ state: "attached" });
    assertAFlip(await page.evaluate(`${DIGIT_TURNS_WHILE_VIEWS_CHANGE}(3000)`));
  });
});
