import { afterEach, describe, expect, it } from "vitest";
import {
  BURST_MS,
  beatScale,
  dotsOpacity,
  FLIP_MS,
  flipOpacity,
  stepCountdown,
  SWAY_CYCLE_MS,
  swayAt,
  zeroLook,
} from "./countdownSteps";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("the countdown's motions in held steps", () => {
  it.each([
    // The sway's old keyframes (step-end, 48 steps over 7 s).
    { ms: 0, x: 16, y: -7 },
    { ms: SWAY_CYCLE_MS / 48, x: 15.987, y: -6.953 },
    { ms: SWAY_CYCLE_MS / 4, x: 14, y: 0 },
    { ms: (SWAY_CYCLE_MS * 13) / 48, x: 13.714, y: 1.001 },
    { ms: SWAY_CYCLE_MS / 2, x: 12, y: 7 },
    { ms: (SWAY_CYCLE_MS * 47) / 48, x: 15.987, y: -6.953 },
    { ms: SWAY_CYCLE_MS + 1, x: 16, y: -7 },
  ])("sways to rotateX($x) rotateY($y) at $ms ms", ({ ms, x, y }) => {
    expect(swayAt(ms)).toEqual({ x, y });
  });

  it("flips a digit in from nothing over 0.55 s, eased out, and then holds it", () => {
    const values = Array.from({ length: 12 }, (_, i) => flipOpacity((i * FLIP_MS) / 11));
    expect(values[0]).toBe(0);
    expect(values[11]).toBe(1);
    for (let i = 1; i < values.length; i++) expect(values[i]!).toBeGreaterThan(values[i - 1]!);
    // Eased out: most of the way in the first half.
    expect(flipOpacity(FLIP_MS / 2)).toBeGreaterThan(0.6);
    expect(flipOpacity(10 * FLIP_MS)).toBe(1);
  });

  it.each([
    [0, 1],
    [249, 1],
    [250, 0.25],
    [749, 0.25],
    [750, 1],
    [1250, 0.25],
  ])("dims the dots %i ms after they appeared: %f", (ms, opacity) => {
    expect(dotsOpacity(ms)).toBe(opacity);
  });

  it.each([
    // The old keyframes: 1.07 at each second's start, back to 1 by 35 %, eased out.
    [0, 1.07],
    [350, 1],
    [999, 1],
    [1000, 1.07],
  ])("beats %i ms after the beat began at %f", (ms, scale) => {
    expect(beatScale(ms)).toBe(scale);
  });

  it("shrinks the beat most at its start", () => {
    const values = Array.from({ length: 8 }, (_, i) => beatScale((i * 350) / 7));
    for (let i = 1; i < values.length; i++) expect(values[i]!).toBeLessThan(values[i - 1]!);
    expect(values[0]! - values[1]!).toBeGreaterThan(values[6]! - values[7]!);
  });

  it("bursts the face away at midnight: larger, brighter and fainter, eased out, then gone", () => {
    expect(zeroLook(0)).toEqual({ scale: 1, brightness: 1, opacity: 1 });
    expect(zeroLook(BURST_MS)).toEqual({ scale: 1.8, brightness: 1.9, opacity: 0 });
    expect(zeroLook(10 * BURST_MS)).toEqual({ scale: 1.8, brightness: 1.9, opacity: 0 });
    const looks = Array.from({ length: 9 }, (_, i) => zeroLook((i * BURST_MS) / 8));
    for (let i = 1; i < looks.length; i++) {
      expect(looks[i]!.scale).toBeGreaterThan(looks[i - 1]!.scale);
      expect(looks[i]!.brightness).toBeGreaterThan(looks[i - 1]!.brightness);
      expect(looks[i]!.opacity).toBeLessThan(looks[i - 1]!.opacity);
    }
    expect(zeroLook(BURST_MS / 2).opacity).toBeLessThan(0.35);
  });
});

describe("the countdown stepped by the loop", () => {
  function countdown() {
    document.body.innerHTML =
      '<div class="countdown"><span class="countdown-digit">5</span><span class="countdown-dots">:</span></div>';
    const element = document.querySelector<HTMLElement>(".countdown")!;
    element.getBoundingClientRect = () => ({ top: 80, bottom: 182, left: 380, right: 900 }) as DOMRect;
    return {
      element,
      digit: document.querySelector<HTMLElement>(".countdown-digit")!,
      dots: document.querySelector<HTMLElement>(".countdown-dots")!,
    };
  }

  it("changes only on a frame whose band holds it, each part aged from when the loop first saw it", () => {
    const { element, digit, dots } = countdown();
    const seen = new WeakMap<Element, number>();
    stepCountdown(1000, { top: 267, bottom: 533 }, false, seen);
    expect([element.style.transform, digit.style.opacity, dots.style.opacity]).toEqual(["", "", ""]);
    stepCountdown(1050, { top: 0, bottom: 267 }, false, seen);
    expect([element.style.transform, digit.style.opacity, dots.style.opacity]).toEqual([
      "rotateX(15.292deg) rotateY(-4.522deg)",
      "0",
      "1",
    ]);
    stepCountdown(1050 + FLIP_MS, { top: 0, bottom: 267 }, false, seen);
    expect([digit.style.opacity, dots.style.opacity]).toEqual(["1", "0.25"]);
  });

  it("beats the face in the last ten seconds from when the loop first saw it beating", () => {
    const { element } = countdown();
    element.innerHTML = '<div class="countdown-face countdown-beat"></div>';
    const face = element.querySelector<HTMLElement>(".countdown-beat")!;
    const seen = new WeakMap<Element, number>();
    stepCountdown(5000, { top: 0, bottom: 267 }, false, seen);
    expect(face.style.transform).toBe("scale(1.07)");
    stepCountdown(5400, { top: 0, bottom: 267 }, false, seen);
    expect(face.style.transform).toBe("scale(1)");
  });

  it("bursts the face away on the frames whose band holds it, from when the loop first saw it", () => {
    const { element } = countdown();
    element.innerHTML = '<div class="countdown-face countdown-zero"></div>';
    const face = element.querySelector<HTMLElement>(".countdown-zero")!;
    const look = () => [face.style.transform, face.style.filter, face.style.opacity];
    const seen = new WeakMap<Element, number>();
    stepCountdown(9000, { top: 267, bottom: 533 }, true, seen);
    expect(look()).toEqual(["", "", ""]);
    stepCountdown(9050, { top: 0, bottom: 267 }, true, seen);
    expect(look()).toEqual(["scale(1)", "brightness(1)", "1"]);
    stepCountdown(9050 + BURST_MS, { top: 0, bottom: 267 }, true, seen);
    expect(look()).toEqual(["scale(1.8)", "brightness(1.9)", "0"]);
  });

  it("does not sway without motion, but still flips its digits in", () => {
    const { element, digit } = countdown();
    stepCountdown(3500, { top: 0, bottom: 267 }, true, new WeakMap());
    expect([element.style.transform, digit.style.opacity]).toEqual(["", "0"]);
  });
});
