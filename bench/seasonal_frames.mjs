// The seasonal layers' frame rate in headless Chromium against the loopback test host, with a
// dialog open: a baseline date without layers, then 24 December, 31 December 23:59:50 and
// 1 January, 10 s each, printed with the ratio to the baseline.
//   node bench/seasonal_frames.mjs <kelo-testhost>
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  startBrowser,
  startOutsideServer,
  startTestHost,
  stopProcess,
  stopServer,
  writeEndpoints,
} from "../frontend/e2e/harness.mjs";

const { PREPARE, MEASURE, FLOOR } = createRequire(import.meta.url)("./seasonal_page.js");

export const SEASONS = [
  ["baseline (15 March, no layer)", "2027-03-15T12:00:00"],
  ["24 December", "2026-12-24T20:00:00"],
  ["31 December 23:59:50", "2026-12-31T23:59:50"],
  ["1 January", "2027-01-01T12:00:00"],
];
const SECONDS = 10;

const [testhost] = process.argv.slice(2);
if (!testhost) {
  console.error("usage: seasonal_frames.mjs <kelo-testhost>");
  process.exit(2);
}

const root = mkdtempSync(join(tmpdir(), "kelo-season-bench-"));
const outside = await startOutsideServer();
writeEndpoints(join(root, "endpoints.json"), outside.base);
const host = await startTestHost(resolve(testhost), root, join(root, "data"), join(root, "endpoints.json"));
const { origin } = host;
const browser = await startBrowser(root);
try {
  const { page } = browser;
  await page.goto(`${origin}/`);
  await page.locator('[data-view="dashboard"]').waitFor();
  const evaluate = (body, ...args) => page.evaluate(({ body, args }) => new Function(body)(...args), { body, args });
  const measure = (body = MEASURE) =>
    page
      .evaluate(({ body, seconds }) => new Promise((done) => new Function(body)(seconds, done)), { body, seconds: SECONDS })
      .then(JSON.parse);
  let baseline = null;
  for (const [name, clock] of SEASONS) {
    await evaluate(PREPARE, clock, true);
    await page.waitForTimeout(2000);
    const shown = await evaluate(PREPARE, clock, true);
    const result = await measure();
    baseline ??= result.fps;
    console.log(
      `chromium ${name}: ${result.fps.toFixed(1)} frames/s over ${SECONDS} s (p95 frame ${result.p95.toFixed(1)} ms, ` +
        `longest ${result.longest.toFixed(1)} ms; layers ${shown.layers.join(", ") || "none"}; ` +
        `${(result.fps / baseline).toFixed(2)} of the baseline)`,
    );
  }
  await evaluate(PREPARE, SEASONS[0][1], true);
  const floor = await measure(FLOOR);
  console.log(
    `chromium reference, one full-window canvas drawing a single square a frame: ${floor.fps.toFixed(1)} frames/s ` +
      `(${(floor.fps / baseline).toFixed(2)} of the baseline)`,
  );
} finally {
  await browser.context.close();
  await stopProcess(host.child);
  await stopServer(outside.server);
  rmSync(root, { recursive: true, force: true });
}
