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
