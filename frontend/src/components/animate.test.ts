import { describe, expect, it } from "vitest";
import { animate, HELD_STEP_MS, heldStepEasing, springCurve, springEasing } from "./animate";
import { cubicEase } from "./easing";

describe("springCurve", () => {
  it.each([0, 0.3, 0.35, 0.6])("starts at 0 and has settled at 1 by the end with a bounce of %s", (bounce) => {
    const curve = springCurve(bounce);
    expect(curve(0)).toBeCloseTo(0, 9);
    expect(curve(0.999)).toBeCloseTo(1, 2);
    expect(curve(1)).toBe(1);
  });

  it("overshoots only with a bounce, and further with a larger one", () => {
    const peak = (bounce: number) => {
      const curve = springCurve(bounce);
      let highest = 0;
      for (let t = 0; t <= 1; t += 0.005) highest = Math.max(highest, curve(t));
      return highest;
    };
    expect(peak(0)).toBeLessThanOrEqual(1);
    expect(peak(0.3)).toBeGreaterThan(1.01);
    expect(peak(0.35)).toBeGreaterThan(peak(0.3));
  });
});

describe("springEasing", () => {
  it("is a linear() easing from 0 to 1", () => {
    const easing = springEasing(0.3, 10);
    expect(easing.startsWith("linear(0.0000, ")).toBe(true);
    expect(easing.endsWith(", 1.0000)")).toBe(true);
    expect(easing.split(",")).toHaveLength(11);
  });
});

// The [value, position] points of a linear() easing.
function points(easing: string): [number, number][] {
  const inner = easing.replace(/^linear\(/, "").replace(/\)$/, "");
  return inner.split(", ").map((point) => {
    const [value, at] = point.split(" ");
    return [Number(value), Number.parseFloat(at ?? "")];
  });
}

describe("heldStepEasing", () => {
  const easeOut = (t: number) => cubicEase(0, 0.58, t);

  it.each([
    [350, 11],
    [180, 5],
    [10, 1],
  ])("holds a %s ms curve in %s steps, each at the curve's value at its end, ending at 1", (durationMs, steps) => {
    const held = points(heldStepEasing(easeOut, durationMs));
    expect(held).toHaveLength(steps * 2);
    for (let i = 0; i < steps; i++) {
      const [start, from] = held[2 * i] ?? [];
      const [end, to] = held[2 * i + 1] ?? [];
      expect(start).toBe(end);
      expect(from).toBeCloseTo((i / steps) * 100, 1);
      expect(to).toBeCloseTo(((i + 1) / steps) * 100, 1);
      expect(end).toBeCloseTo(i + 1 === steps ? 1 : easeOut((i + 1) / steps), 3);
    }
    expect(held.at(-1)).toEqual([1, 100]);
  });

  it("steps about every HELD_STEP_MS, a spring's overshoot included", () => {
    const held = points(heldStepEasing(springCurve(0.3), 1000));
    expect(held).toHaveLength(Math.round(1000 / HELD_STEP_MS) * 2);
    expect(Math.max(...held.map(([value]) => value))).toBeGreaterThan(1.01);
  });
});

describe("animate", () => {
  const started = (backdrop: string | null) => {
    if (backdrop) document.documentElement.dataset.backdrop = backdrop;
    else delete document.documentElement.dataset.backdrop;
    const element = document.createElement("div");
    const calls: KeyframeAnimationOptions[] = [];
    element.animate = ((_frames: Keyframe[], options: KeyframeAnimationOptions) => {
      calls.push(options);
      return { finished: new Promise(() => {}), cancel: () => {} } as unknown as Animation;
    }) as typeof element.animate;
    void animate(element, { opacity: [0, 1], y: [18, 0] }, { duration: 0.35, ease: "easeOut" });
    void animate(element, { opacity: [0, 1], scale: [0.8, 1] }, { duration: 0.4, bounce: 0.3 });
    delete document.documentElement.dataset.backdrop;
    return calls.map((options) => String(options.easing));
  };

  it("moves in held steps only where the window paints on the processor", () => {
    expect(started(null)).toEqual(["cubic-bezier(0, 0, 0.58, 1)", springEasing(0.3)]);
    const [ease, spring] = started("none");
    expect(ease).toBe(heldStepEasing((t) => cubicEase(0, 0.58, t), 350));
    expect(spring).toBe(heldStepEasing(springCurve(0.3), 400));
  });

  it("leaves the end on the element where the page has no animations", async () => {
    const element = document.createElement("div");
    await animate(element, { opacity: [1, 0], y: [0, -12] }, { duration: 0.2 });
    expect(element.style.opacity).toBe("0");
    expect(element.style.transform).toBe("translateY(-12px) scale(1)");
    // An end without offset or scale keeps no transform: fixed dialogs inside stay on the window.
    await animate(element, { opacity: [0, 1], y: [18, 0] }, { duration: 0.2, ease: "easeOut" });
    expect(element.style.opacity).toBe("1");
    expect(element.style.transform).toBe("none");
  });
});
