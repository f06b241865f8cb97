import { afterEach, describe, expect, it } from "vitest";
import { effectsRunning, PULSE_CYCLE_MS, PULSE_STEPS, pulseOpacity, RUNNING_ATTRIBUTE, stepPulses } from "./pagePulse";

afterEach(() => {
  document.body.innerHTML = "";
});

function dots(tops: number[]): HTMLElement[] {
  document.body.innerHTML = tops.map(() => '<span class="animate-pulse"></span>').join("");
  const found = [...document.querySelectorAll<HTMLElement>(".animate-pulse")];
  found.forEach((dot, i) => {
    dot.getBoundingClientRect = () => ({ left: 100, width: 8, top: tops[i]!, height: 8 }) as DOMRect;
  });
  return found;
}

describe("the page's pulsing dots while the effects run", () => {
  it.each([
    // Tailwind's pulse: 1 at the start and end of its 2 s, 0.5 halfway.
    { ms: 0, opacity: 1 },
    { ms: 1000, opacity: 0.5 },
    { ms: 1999, opacity: 1 },
    { ms: 2000 + 1000, opacity: 0.5 },
    { ms: 500, opacity: 0.75 },
  ])("at $ms ms the dots hold $opacity", ({ ms, opacity }) => {
    expect(pulseOpacity(ms)).toBeCloseTo(opacity, 2);
  });

  it("falls to halfway and rises back in small steps", () => {
    const values = Array.from({ length: PULSE_STEPS }, (_, i) => pulseOpacity((i * PULSE_CYCLE_MS) / PULSE_STEPS));
    for (let i = 1; i < PULSE_STEPS; i++) {
      const change = values[i]! - values[i - 1]!;
      expect(Math.abs(change)).toBeLessThanOrEqual(0.06);
      expect(change <= 0).toBe(i <= PULSE_STEPS / 2);
    }
  });

  it("steps only the dots whose middle is in the frame's band, once a frame", () => {
    // The top bar's dot, one in the middle, one near the bottom, and one on the band's edge.
    const [top, middle, bottom, edge] = dots([26, 400, 700, 263]);
    stepPulses(1, 1000, { top: 267, bottom: 533 });
    expect([top, middle, bottom, edge].map((d) => d!.style.opacity)).toEqual(["", "0.5", "", "0.5"]);
    // A second loop in the same frame changes nothing more, even with another band.
    stepPulses(1, 1000, { top: 0, bottom: 267 });
    expect(top!.style.opacity).toBe("");
    stepPulses(2, 1000, { top: 0, bottom: 267 });
    expect(top!.style.opacity).toBe("0.5");
  });

  it("turns the page's own pulse off while a loop runs and gives it back after the last", () => {
    const [dot] = dots([58]);
    effectsRunning(1);
    effectsRunning(1);
    stepPulses(10, 1000, { top: 0, bottom: 267 });
    effectsRunning(-1);
    expect(document.documentElement.hasAttribute(RUNNING_ATTRIBUTE)).toBe(true);
    expect(dot!.style.opacity).toBe("0.5");
    effectsRunning(-1);
    expect(document.documentElement.hasAttribute(RUNNING_ATTRIBUTE)).toBe(false);
    expect(dot!.style.opacity).toBe("");
  });
});
