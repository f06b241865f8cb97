import { describe, expect, it } from "vitest";
import { characterLayout } from "./characterLayout";
import { characterBox, coverBox } from "./windowBackground";

describe("coverBox", () => {
  it.each([
    { window: [1536, 1024], box: { x: 0, y: 0, width: 1536, height: 1024 } },
    { window: [1280, 800], box: { x: 0, y: -80 / 3, width: 1280, height: 2560 / 3 } },
    { window: [1000, 1000], box: { x: -250, y: 0, width: 1500, height: 1000 } },
  ])("covers a $window.0 by $window.1 window, centred", ({ window: size, box }) => {
    const got = coverBox(1536, 1024, size[0] ?? 0, size[1] ?? 0);
    for (const key of ["x", "y", "width", "height"] as const) expect(got[key]).toBeCloseTo(box[key], 9);
  });
});

describe("characterBox", () => {
  // The picture is 1024 by 1536; the layout rows are the window's shape's.
  it.each([
    // 1280 by 800 (1.6): 74 % of the height, at most half the width, 34 % of the height below.
    { window: [1280, 800], box: { x: -102.4, y: 480, width: 394.6666666666667, height: 592 } },
    // 2560 by 1000 (2.56): 92 % of the height; the width cap is not reached.
    { window: [2560, 1000], box: { x: -204.8, y: 520, width: 613.3333333333334, height: 920 } },
    // 600 by 1000: 56 % of the height would be 373 px wide; 40 % of the width (240 px) caps it.
    { window: [600, 1000], box: { x: -48, y: 1000 + 220 - 560 + (560 - 360) / 2, width: 240, height: 360 } },
  ])("places the character in a $window.0 by $window.1 window", ({ window: size, box }) => {
    const [width, height] = [size[0] ?? 0, size[1] ?? 0];
    const got = characterBox(characterLayout(width, height), width, height, 1024, 1536);
    for (const key of ["x", "y", "width", "height"] as const) expect(got[key]).toBeCloseTo(box[key], 9);
  });
});
