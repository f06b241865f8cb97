// The top bar's and the error notice's state colours as Chromium computes them from the real
// style sheet, served by Vite; the update overlay's panel takes the focus without a ring.
//   node --test e2e/styles_check.mjs
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { createServer } from "vite";
import { startBrowser } from "./harness.mjs";

const frontend = join(dirname(fileURLToPath(import.meta.url)), "..");

// [red, green, blue, alpha], each 0-255, of a computed colour, drawn on a canvas.
function rgbaInPage(page, selector, property) {
  return page.evaluate(
    ({ selector, property }) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error(`no ${selector}`);
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const context = canvas.getContext("2d");
      context.fillStyle = getComputedStyle(element).getPropertyValue(property);
      context.fillRect(0, 0, 1, 1);
      return [...context.getImageData(0, 0, 1, 1).data];
    },
    { selector, property },
  );
}

function assertColour(actual, expected, what) {
  const close = actual.every((v, i) => Math.abs(v - expected[i]) <= 2);
  assert.ok(close, `${what}: got rgba(${actual}), expected rgba(${expected})`);
}

const primary = [159, 12, 12];
const accent = [122, 10, 10];
const glassBorder = [39, 42, 50];
const destructive = [220, 38, 38];
const alpha = (fraction) => Math.round(fraction * 255);

const cases = [
  {
    what: "an idle top-bar button's border",
    selector: '[data-topbar="skins"]',
    property: "border-top-color",
    rgba: [...glassBorder, 255],
  },
  {
    what: "a hovered top-bar button's border",
    selector: '[data-topbar="skins"]',
    hover: true,
    property: "border-top-color",
    rgba: [...primary, alpha(0.7)],
  },
  {
    what: "the pressed view button's border",
    selector: '[data-topbar="settings"]',
    property: "border-top-color",
    rgba: [...primary, 255],
  },
  {
    what: "the pressed view button's background",
    selector: '[data-topbar="settings"]',
    property: "background-color",
    rgba: [...primary, alpha(0.2)],
  },
  {
    what: "the close button's background",
    selector: '[data-topbar="close"]',
    property: "background-color",
    rgba: [...primary, 255],
  },
  {
    what: "the hovered close button's background",
    selector: '[data-topbar="close"]',
    hover: true,
    property: "background-color",
    rgba: [...accent, 255],
  },
  {
    what: "the error notice's border",
    selector: "[role=alert]",
    property: "border-top-color",
    rgba: [...destructive, alpha(0.6)],
  },
];

// The fixture served by Vite in one browser for every test; page errors fail the test.
let fixture;

before(async () => {
  const profile = mkdtempSync(join(tmpdir(), "kelo-styles-"));
  fixture = { profile };
  fixture.server = await createServer({
    root: frontend,
    configFile: join(frontend, "vite.config.ts"),
    logLevel: "warn",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
  });
  await fixture.server.listen();
  const { port } = fixture.server.httpServer.address();
  fixture.address = `http://127.0.0.1:${port}/e2e/styles/index.html`;
  fixture.browser = await startBrowser(profile, { reducedMotion: "reduce" });
});

after(async () => {
  await fixture?.browser?.context.close().catch(() => {});
  await fixture?.server?.close();
  if (fixture) rmSync(fixture.profile, { recursive: true, force: true });
});

async function withFixture(body) {
  const { page, pageErrors } = fixture.browser;
  await body(page, fixture.address);
  assert.deepEqual(pageErrors, []);
}

test("state colours of the top bar and the error notice", { timeout: 120_000 }, () =>
  withFixture(async (page, address) => {
    await page.goto(address);
    await page.locator("body[data-ready=true] [role=alert]").waitFor();

    const failures = [];
    for (const c of cases) {
      await page.mouse.move(0, 799);
      if (c.hover) await page.locator(c.selector).hover();
      try {
        assertColour(await rgbaInPage(page, c.selector, c.property), c.rgba, c.what);
      } catch (error) {
        failures.push(error.message);
      }
    }
    assert.deepEqual(failures, []);
  }),
);

test("the update overlay holds the focus without the engine's ring", { timeout: 120_000 }, () =>
  withFixture(async (page, address) => {
    await page.goto(`${address}?update`);
    await page.locator("body[data-ready=true] [data-update-overlay]").waitFor();
    const focused = await page.evaluate(() => {
      const active = document.activeElement;
      const style = getComputedStyle(active);
      return {
        inOverlay: !!active.closest("[data-update-overlay]"),
        ring: active.matches(":focus-visible") && style.outlineStyle !== "none" ? style.outlineStyle : "none",
      };
    });
    assert.deepEqual(focused, { inOverlay: true, ring: "none" });
  }),
);
