import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { art } from "./art";
import { backgroundSources, characterSizes, windowBackgroundSizes } from "./backgroundArt";

describe("backgroundSources", () => {
  it.each([
    // The picture covers 1280 by 853 there; the character is at most 92 % of 800 px tall.
    { screen: [1280, 800, 1], picture: art.windowBackground1296, character: art.character768 },
    { screen: [900, 600, 1], picture: art.windowBackground1296, character: art.character768 },
    { screen: [1920, 1080, 1], picture: art.windowBackground, character: art.character1152 },
    { screen: [1280, 800, 2], picture: art.windowBackground, character: art.character },
    // Larger than the largest: the largest, enlarged as before.
    { screen: [3840, 2160, 1], picture: art.windowBackground, character: art.character },
    // A tall, narrow screen: the cover box is as tall as the screen.
    { screen: [800, 1280, 1], picture: art.windowBackground, character: art.character },
  ])("picks the smallest sizes that a $screen.0 by $screen.1 screen at $screen.2x shows unenlarged", (row) => {
    const [width, height, ratio] = row.screen as [number, number, number];
    expect(backgroundSources(width, height, ratio)).toEqual({ picture: row.picture, character: row.character });
  });

  it("keeps the largest picture's shape in every size, so the painted boxes stay the same", () => {
    for (const sizes of [windowBackgroundSizes, characterSizes]) {
      const largest = sizes[sizes.length - 1]!;
      for (const size of sizes) expect(size.width / size.height).toBeCloseTo(largest.width / largest.height, 9);
    }
  });
});

// The media of the document's picture preloads, for a screen `width` by `height` CSS pixels at
// `ratio` device pixels to one: a list of queries, each features joined by "and".
function matches(media: string, width: number, height: number, ratio: number): boolean {
  const values: Record<string, number> = { resolution: ratio, "device-width": width, "device-height": height };
  return media.split(",").some((query) =>
    query.split(" and ").every((feature) => {
      const [, prefix, name, value] = /^\s*\((min-|max-)?([a-z-]+):\s*([\d.]+)(?:px|dppx)\)\s*$/.exec(feature) ?? [];
      const actual = values[name ?? ""];
      if (actual === undefined) throw new Error(`unknown media feature: ${feature}`);
      const wanted = Number(value);
      return prefix === "min-" ? actual >= wanted : prefix === "max-" ? actual <= wanted : actual === wanted;
    }),
  );
}

describe("the document's preloads of the background", () => {
  const html = readFileSync(join(__dirname, "../../index.html"), "utf8");
  const preloads = [...html.matchAll(/<link rel="preload" as="image" href="\.([^"]+)"\s+media="([^"]+)"/g)].map(
    ([, href, media]) => ({ source: href ?? "", media: (media ?? "").replace(/\s+/g, " ") }),
  );

  it("names every size of both pictures", () => {
    const sizes = [...windowBackgroundSizes, ...characterSizes].map((size) => size.source);
    expect(preloads.map((p) => p.source).sort()).toEqual([...sizes].sort());
  });

  it.each([
    [1280, 800],
    [1296, 864],
    [1297, 700],
    [1366, 768],
    [1440, 900],
    [1920, 1080],
    [1920, 1200],
    [2560, 1440],
    [3840, 2160],
    [800, 1280],
    [640, 400],
    [648, 432],
    [960, 600],
    // The edges of the character's sizes, at one and at two pixels to one.
    [1280, 834],
    [1280, 835],
    [2000, 1252],
    [2000, 1253],
    [900, 417],
    [900, 418],
    [900, 626],
    [900, 627],
  ])("fetches on a %i by %i screen what the page then picks, at one and two pixels to one", (width, height) => {
    for (const ratio of [1, 2]) {
      const fetched = preloads.filter((p) => matches(p.media, width, height, ratio)).map((p) => p.source);
      const picked = backgroundSources(width, height, ratio);
      expect(fetched.sort()).toEqual([picked.picture, picked.character].sort());
    }
  });

  it("fetches nothing on other pixel ratios, where the page picks for itself", () => {
    expect(preloads.filter((p) => matches(p.media, 1280, 800, 1.5))).toEqual([]);
  });
});
