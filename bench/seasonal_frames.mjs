// The seasonal layers' frame rate in headless Chromium against the loopback test host, with a
// dialog open: a baseline date without layers, then 24 December, 31 December 23:59:50 and
// 1 January, 10 s each, printed with the ratio to the baseline.
//   node bench/seasonal_frames.mjs <kelo-testhost>
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "..", "frontend", "package.json"));
const { chromium } = require("playwright-core");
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
const outside = createServer((request, response) => {
  request.resume();
  response.writeHead(503).end();
});
await new Promise((ok) => outside.listen(0, "127.0.0.1", ok));
const outsideBase = `http://127.0.0.1:${outside.address().port}`;
const keys = ["api", "manifest", "libraries", "resources", "session_server", "skin_images", "skins_by_name"];
writeFileSync(join(root, "endpoints.json"), JSON.stringify(Object.fromEntries(keys.map((k) => [k, outsideBase]))));
mkdirSync(join(root, "home"));
const host = spawn(resolve(testhost), ["--data-dir", join(root, "data"), "--port", "0", "--endpoints", join(root, "endpoints.json")], {
  env: { ...process.env, HOME: join(root, "home"), XDG_CONFIG_HOME: join(root, "home", ".config") },
  stdio: ["ignore", "pipe", "inherit"],
});
const origin = await new Promise((ok, fail) => {
  createInterface({ input: host.stdout }).once("line", (line) => {
    const match = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
    match ? ok(`http://${match[1]}`) : fail(new Error(line));
  });
  host.once("exit", (code) => fail(new Error(`test host ended (${code})`)));
});

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.route("**/*", (route) =>
    new URL(route.request().url()).hostname === "127.0.0.1" ? route.continue() : route.abort(),
  );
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
  await browser.close();
  host.kill("SIGTERM");
  outside.close();
  rmSync(root, { recursive: true, force: true });
}
