import { describe, expect, it } from "vitest";
import { coverBox } from "./windowBackground";

describe("coverBox", () => {
  it.each([
    { window: [1536, 1024], box: { x: 0, y: 0, width: 1536, height: 1024 } },
    { window: [1280, 800], box: { x: 0, y: -80 / 3, width: 1280, height: 2560 / 3 } },
    { window: [1000, 1000], box: { x: -250, y: 0, width: 1500, height: 1000 } },
  ])("covers a $window.0 by $window.1 window, centred", ({ window: [width, height], box }) => {
    const got = coverBox(1536, 1024, width, height);
    for (const key of ["x", "y", "width", "height"] as const) expect(got[key]).toBeCloseTo(box[key], 9);
  });
});
