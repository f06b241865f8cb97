// The seasonal layers' texts (the countdown's digits and labels on 31 December, the written
// greetings of 24 December and 1 January) stand out from what lies behind them at 3:1 or more
// in the light, dark and OLED themes, measured from the window's pixels in Chromium against the
// test host, at the window's usual and smallest sizes that show them.
//   node e2e/seasonal_contrast_flow.mjs <kelo-testhost> <screenshot folder>
//
// With the page's clock paused, four pictures of the window: as shown, without the measured
// texts (what lies behind them), and with the texts' ink turned black and then white, whose
// difference is how much of each pixel the text covers. Over the pixels a text covers at least
// half, the median ratio of the shown colour to the colour behind it is the text's contrast. The
// effect canvases (flakes, rockets, sparks) and the midnight flash are left out of all four; a
// greeting's glow counts as what lies behind it, at its brightest.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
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
import { decodePng } from "./png.mjs";

const [testhostArg, screenshotDir] = process.argv.slice(2);
const MINIMUM = 3;
const THEMES = ["light", "dark", "oled"];
const SIZES = [
  { width: 1400, height: 900 },
  { width: 1280, height: 800 },
];
const EFFECTS = "[data-seasonal-canvas], [data-pen-sparks], .new-year-flash";
const GLOW_PEAK = 0.85;

// Each day: the clock's time, what to wait for, and the texts measured, each element on its own.
const DAYS = [
  {
    name: "24-december",
    clock: "2026-12-24T18:00:00",
    shown: "[data-seasonal-layer=christmas] [data-pen-lettering]",
    texts: [{ name: "Feliz Navidad", each: "[data-pen-lettering]" }],
  },
  {
    name: "31-december",
    clock: "2026-12-31T23:59:40",
    shown: ".countdown-digit[data-drawn]",
    texts: [
      { name: "label", each: ".countdown-label" },
      { name: "digit", each: ".countdown-digit" },
    ],
  },
  {
    name: "1-january",
    clock: "2027-01-01T12:00:00",
    shown: "[data-greetings] > div:nth-child(2) [data-pen-lettering]",
    texts: [{ name: "greeting", each: "[data-pen-lettering]" }],
  },
];

const channel = (v) => {
  const c = v / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};
const luminance = (px, at) => 0.2126 * channel(px[at]) + 0.7152 * channel(px[at + 1]) + 0.0722 * channel(px[at + 2]);

// The median contrast inside `box` of the pixels the text covers at least half, and how many.
function measure(box, { shown, behind, black, white }) {
  const ratios = [];
  const { width } = shown;
  const left = Math.max(0, Math.floor(box.left));
  const top = Math.max(0, Math.floor(box.top));
  const right = Math.min(width, Math.ceil(box.right));
  const bottom = Math.min(shown.height, Math.ceil(box.bottom));
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const at = (y * width + x) * 4;
      const cover = (white.rgba[at + 1] - black.rgba[at + 1]) / 255;
      if (cover < 0.5) continue;
      const [a, b] = [luminance(shown.rgba, at), luminance(behind.rgba, at)];
      ratios.push((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
    }
  }
  ratios.sort((a, b) => a - b);
  return { ratio: ratios.length ? ratios[Math.floor(ratios.length / 2)] : 0, pixels: ratios.length };
}

function restyle(page, css) {
  return page.evaluate((text) => {
    let style = document.getElementById("kelo-probe");
    if (!style) {
      style = document.createElement("style");
      style.id = "kelo-probe";
      document.head.append(style);
    }
    style.textContent = text;
  }, css);
}

async function picture(page, css) {
  await restyle(page, css);
  const file = await page.screenshot();
  return { ...decodePng(file), file };
}

// Lands the paused clock 0.95 s into a second, at least a second on: the countdown's last new
// digit has flipped in (the phase is checked every 250 ms, a flip takes 0.55 s).
async function settle(page) {
  const into = await page.evaluate(() => window.__KELO_CLOCK__.now() % 1000);
  await page.clock.runFor(1000 + ((950 - into + 1000) % 1000));
}

async function measureDay(page, theme, size, day, results) {
  await page.clock.resume();
  await page.evaluate((clock) => window.__KELO_CLOCK__.set(clock), day.clock);
  await page.locator(day.shown).first().waitFor({ state: "attached" });
  await page.waitForFunction(() => document.fonts.status === "loaded");
  await page.waitForTimeout(400); // the lettering drawn again in its font
  await page.clock.pauseAt(new Date(await page.evaluate(() => Date.now() + 1000)));
  await settle(page);
  const boxes = await page.evaluate(
    (texts) =>
      texts.flatMap(({ name, each }) =>
        [...document.querySelectorAll(each)].map((e, i) => {
          const r = e.getBoundingClientRect();
          const text = e.textContent?.trim();
          return {
            left: r.left,
            top: r.top,
            right: r.right,
            bottom: r.bottom,
            name: `${name} ${i + 1}${text ? ` "${text}"` : ""}`,
          };
        }),
      ),
    day.texts,
  );
  for (const text of day.texts)
    assert.ok(
      boxes.some((b) => b.name.startsWith(`${text.name} `)),
      `${theme} ${day.name}: no ${text.name} shown`,
    );
  const ink = day.texts.map((t) => t.each).join(", ");
  const hide = `${EFFECTS} { visibility: hidden !important; } [data-pen-glow] { opacity: ${GLOW_PEAK} !important; }`;
  const shown = await picture(page, hide);
  const behind = await picture(page, `${hide} ${ink} { visibility: hidden !important; }`);
  const black = await picture(page, `${hide} ${ink} { filter: brightness(0) !important; }`);
  const white = await picture(page, `${hide} ${ink} { filter: brightness(0) invert(1) !important; }`);
  await restyle(page, "");
  if (screenshotDir) {
    const name = `seasonal-contrast-${theme}-${size.width}x${size.height}-${day.name}.png`;
    writeFileSync(join(screenshotDir, name), shown.file);
  }
  for (const box of boxes) {
    const { ratio, pixels } = measure(box, { shown, behind, black, white });
    results.push({ theme, size: `${size.width}x${size.height}`, day: day.name, text: box.name, ratio, pixels });
  }
}

test("the seasonal texts stand out from what lies behind them in every theme", { timeout: 230_000 }, async () => {
  assert.ok(testhostArg, "usage: seasonal_contrast_flow.mjs <kelo-testhost> [screenshot folder]");
  if (screenshotDir) mkdirSync(screenshotDir, { recursive: true });
  const root = mkdtempSync(join(tmpdir(), "kelo-seasonal-contrast-"));
  const outside = await startOutsideServer();
  writeEndpoints(join(root, "endpoints.json"), outside.base);
  const host = await startTestHost(resolve(testhostArg), root, join(root, "data"), join(root, "endpoints.json"));
  const browser = await startBrowser(root, { viewport: SIZES[0], reducedMotion: "reduce" });
  const results = [];
  try {
    const { page } = browser;
    await page.addInitScript(() => {
      if (window === window.top) localStorage.setItem("hasCompletedOnboarding", "true");
    });
    await page.clock.install();
    await page.goto(`${host.origin}/`);
    await page.locator('[data-view="dashboard"]').waitFor();
    for (const size of SIZES) {
      await page.setViewportSize(size);
      for (const theme of THEMES) {
        await page.evaluate((theme) => {
          document.documentElement.dataset.theme = theme;
        }, theme);
        for (const day of DAYS) await measureDay(page, theme, size, day, results);
      }
    }
    assert.deepEqual(browser.pageErrors, []);
  } finally {
    await browser.context.close();
    await stopProcess(host.child);
    await stopServer(outside.server);
    rmSync(root, { recursive: true, force: true });
  }
  const line = (r) => `${r.theme} ${r.size} ${r.day} ${r.text}: ${r.ratio.toFixed(2)}:1 over ${r.pixels} px`;
  for (const r of results) console.log(line(r));
  // A text that covers almost no pixel was not found where it is drawn.
  const under = results.filter((r) => r.pixels < 40 || r.ratio < MINIMUM).map(line);
  assert.deepEqual(under, [], `seasonal texts under ${MINIMUM}:1\n${under.join("\n")}`);
});
