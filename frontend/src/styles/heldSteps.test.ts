import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { heldStepEasing } from "../components/animate";
import { cubicEase } from "../components/easing";

const css = readFileSync(join(__dirname, "index.css"), "utf8");

// The [value, position] points of a linear() easing, whatever its spacing and number format.
function points(easing: string | undefined): number[][] {
  const inner = easing?.match(/linear\(([^)]*)\)/)?.[1] ?? "";
  return inner.split(",").map((point) =>
    point
      .trim()
      .split(/\s+/)
      .map((part) => Number.parseFloat(part)),
  );
}

// The timing function the stylesheet gives `selector` where the window paints on the processor.
function processorTiming(selector: string): string | undefined {
  const rule = new RegExp(`:root\\[data-backdrop="none"\\] \\${selector} \\{\\s*animation-timing-function: ([^;]+);`);
  return css.match(rule)?.[1];
}

describe("the tab fades painting on the processor", () => {
  it.each([
    [".kelo-fade-in", 0, 0.58],
    [".kelo-fade-out", 0.42, 1],
  ])("%s holds its ease over its 0.22 s in the steps the views move in", (selector, x1, x2) => {
    expect(css).toContain(`${selector} {\n  animation: ${selector.slice(1)} 0.22s`);
    expect(points(processorTiming(selector))).toEqual(points(heldStepEasing((t) => cubicEase(x1, x2, t), 220)));
  });
});
