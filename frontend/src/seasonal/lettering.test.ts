import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { GLOW_CYCLE_MS, GLOW_STEPS, glowOpacity } from "./lettering";

// The pen-glow keyframes as [position in %, opacity] pairs, every position of each keyframe.
function glowKeyframes(): [number, number][] {
  const css = readFileSync(join(__dirname, "seasonal.css"), "utf8");
  const body = css.slice(css.indexOf("@keyframes pen-glow"), css.indexOf("@media", css.indexOf("@keyframes pen-glow")));
  const pairs: [number, number][] = [];
  for (const [, positions, opacity] of body.matchAll(/([\d.%,\s]+)\{\s*opacity: ([\d.]+);/g)) {
    for (const at of positions!.split(",")) pairs.push([Number.parseFloat(at), Number(opacity)]);
  }
  return pairs.sort((a, b) => a[0] - b[0]);
}

describe("the written greeting's glow", () => {
  it("steps through the same opacities, at the same times, as its keyframes", () => {
    const keyframes = glowKeyframes();
    expect(keyframes).toHaveLength(GLOW_STEPS + 1);
    for (let step = 0; step < GLOW_STEPS; step++) {
      const [at, opacity] = keyframes[step]!;
      expect(at).toBeCloseTo((step / GLOW_STEPS) * 100, 1);
      // Anywhere inside the step, in this cycle and the next.
      for (const t of [0.01, 0.5, 0.99]) {
        const time = ((step + t) / GLOW_STEPS) * GLOW_CYCLE_MS;
        expect(glowOpacity(time)).toBe(opacity);
        expect(glowOpacity(time + GLOW_CYCLE_MS)).toBe(opacity);
      }
    }
  });
});
