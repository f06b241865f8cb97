import { readFileSync } from "node:fs";
import { dirname, join, normalize } from "node:path";
import { describe, expect, it } from "vitest";

const root = join(__dirname, "../..");

// The font files of index.css's own faces and of the stylesheets it imports, by path under the
// front end.
function styleFontFiles(): Set<string> {
  const css = readFileSync(join(root, "src/styles/index.css"), "utf8");
  const files = new Set<string>();
  for (const [, url] of css.matchAll(/url\("([^"]+)"\)/g)) files.add(normalize(join("src/styles", url ?? "")));
  for (const [, sheet] of css.matchAll(/@import "(@fontsource[^"]+)";/g)) {
    const path = join("node_modules", sheet ?? "");
    const text = readFileSync(join(root, path), "utf8");
    for (const [, url] of text.matchAll(/url\(\.\/([^)]+)\)/g)) files.add(normalize(join(dirname(path), url ?? "")));
  }
  return files;
}

describe("the document's font preloads", () => {
  const html = readFileSync(join(root, "index.html"), "utf8");
  const preloads = [
    ...html.matchAll(/<link rel="preload" as="font" type="font\/woff2" crossorigin\s+href="\.\/([^"]+)"/g),
  ].map(([, href]) => normalize(href ?? ""));

  it("fetch files the stylesheets use, so the first layout finds them loaded", () => {
    expect(preloads.length).toBeGreaterThan(0);
    const used = styleFontFiles();
    expect(preloads.filter((file) => !used.has(file))).toEqual([]);
  });
});
