// The browser flows and benchmarks start Chromium and the test host only through harness.mjs.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));
const top = join(here, "..", "..");
const scripts = [
  ...readdirSync(here).map((name) => join(here, name)),
  ...readdirSync(join(top, "bench")).map((name) => join(top, "bench", name)),
].filter((path) => path.endsWith(".mjs") && !path.endsWith(".test.mjs") && !path.endsWith("/harness.mjs"));

// What only the harness may hold: Chromium's start, the test host's command line, the
// endpoint table and the child-process polling of a first line.
const startUps = [
  ["Chromium's start", /launchPersistentContext|chromium\.launch\(/],
  ["Chromium's arguments", /--disable-background-networking/],
  ["the test host's command line", /"--data-dir"/],
  ["the endpoint table", /"neoforge_maven"/],
  ["a child's first line", /createInterface\(/],
];

test.each(scripts.map((path) => [relative(top, path), path]))("%s starts nothing itself", (_name, path) => {
  const source = readFileSync(path, "utf8");
  const copied = startUps.filter(([, pattern]) => pattern.test(source)).map(([what]) => what);
  expect(copied).toEqual([]);
});
