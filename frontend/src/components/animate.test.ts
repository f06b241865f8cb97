import { describe, expect, it } from "vitest";
import { animate, springCurve, springEasing } from "./animate";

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

describe("animate", () => {
  const started = () => {
    const element = document.createElement("div");
    const calls: KeyframeAnimationOptions[] = [];
    element.animate = ((_frames: Keyframe[], options: KeyframeAnimationOptions) => {
      calls.push(options);
      return { finished: new Promise(() => {}), cancel: () => {} } as unknown as Animation;
    }) as typeof element.animate;
    void animate(element, { opacity: [0, 1], y: [18, 0] }, { duration: 0.35, ease: "easeOut" });
    void animate(element, { opacity: [0, 1], scale: [0.8, 1] }, { duration: 0.4, bounce: 0.3 });
    return calls.map((options) => String(options.easing));
  };

  it("moves on its own curve, the ease's or the spring's", () => {
    expect(started()).toEqual(["cubic-bezier(0, 0, 0.58, 1)", springEasing(0.3)]);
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
