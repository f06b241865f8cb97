import { afterEach, describe, expect, it } from "vitest";
import {
  BURST_MS,
  beatScale,
  dotsOpacity,
  type CountdownParts,
  countdownParts,
  FLIP_MS,
  flipLook,
  SWAY_CYCLE_MS,
  SWAY_STEPS,
  stepCountdown,
  swayAt,
  zeroLook,
} from "./countdownSteps";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("the countdown's motions", () => {
  it.each([
    // The sway's old keyframes (step-end, 48 steps over 7 s).
    { ms: 0, x: 16, y: -7 },
    { ms: SWAY_CYCLE_MS / 48, x: 15.987, y: -6.953 },
    { ms: SWAY_CYCLE_MS / 4, x: 14, y: 0 },
    { ms: (SWAY_CYCLE_MS * 13) / 48, x: 13.714, y: 1.001 },
    { ms: SWAY_CYCLE_MS / 2, x: 12, y: 7 },
    { ms: (SWAY_CYCLE_MS * 47) / 48, x: 15.987, y: -6.953 },
    { ms: SWAY_CYCLE_MS + 1, x: 16, y: -7 },
  ])("held, sways to rotateX($x) rotateY($y) at $ms ms", ({ ms, x, y }) => {
    expect(swayAt(ms, SWAY_STEPS)).toEqual({ x, y });
  });

  it("flips a digit in about its horizontal axis from edge-on over 0.55 s, eased out, and then holds it", () => {
    const looks = Array.from({ length: 12 }, (_, i) => flipLook((i * FLIP_MS) / 11));
    expect(looks[0]).toEqual({ turn: -90, opacity: 0 });
    expect(looks[11]).toEqual({ turn: 0, opacity: 1 });
    for (let i = 1; i < looks.length; i++) {
      expect(looks[i]!.opacity).toBeGreaterThan(looks[i - 1]!.opacity);
      expect(looks[i]!.turn).toBeGreaterThan(looks[i - 1]!.turn);
    }
    // Eased out: most of the way in the first half.
    expect(flipLook(FLIP_MS / 2).opacity).toBeGreaterThan(0.6);
    expect(flipLook(FLIP_MS / 2).turn).toBeGreaterThan(-36);
    expect(flipLook(10 * FLIP_MS)).toEqual({ turn: 0, opacity: 1 });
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

describe("the countdown set by the loop", () => {
  function countdown(): {
    parts: CountdownParts;
    element: HTMLElement;
    face: HTMLElement;
    digit: HTMLElement;
    dots: HTMLElement;
  } {
    document.body.innerHTML = "<div><div><span>5</span><span>:</span></div></div>";
    const element = document.body.firstElementChild as HTMLElement;
    const face = element.firstElementChild as HTMLElement;
    const [digit, dots] = [...face.children] as HTMLElement[];
    element.getBoundingClientRect = () => ({ top: 80, bottom: 182, left: 380, right: 900 }) as DOMRect;
    const parts = countdownParts();
    Object.assign(parts, { root: element, face });
    parts.digits.add(digit!);
    parts.dots.add(dots!);
    return { parts, element, face, digit: digit!, dots: dots! };
  }
  const held = (timeMs: number, band: { top: number; bottom: number }, reduced = false) => ({
    timeMs,
    band,
    held: true,
    reduced,
  });

  it("held, changes only on a frame whose band holds it, each part aged from when the loop first saw it", () => {
    const { parts, element, digit, dots } = countdown();
    const seen = new WeakMap<object, number>();
    stepCountdown(parts, held(1000, { top: 267, bottom: 533 }), seen);
    expect([element.style.transform, digit.style.opacity, dots.style.opacity]).toEqual(["", "", ""]);
    stepCountdown(parts, held(1050, { top: 0, bottom: 267 }), seen);
    expect([element.style.transform, digit.style.transform, digit.style.opacity, dots.style.opacity]).toEqual([
      "rotateX(15.292deg) rotateY(-4.522deg)",
      "rotateX(-90deg)",
      "0",
      "1",
    ]);
    stepCountdown(parts, held(1050 + FLIP_MS, { top: 0, bottom: 267 }), seen);
    expect([digit.style.transform, digit.style.opacity, dots.style.opacity]).toEqual(["none", "1", "0.25"]);
  });

  it("moving, sways and turns its digits on every frame", () => {
    const { parts, element, digit } = countdown();
    const seen = new WeakMap<object, number>();
    const looks = [1000, 1017, 1034, 1051].map((timeMs) => {
      stepCountdown(parts, { timeMs, band: { top: -Infinity, bottom: Infinity }, held: false, reduced: false }, seen);
      return [element.style.transform, digit.style.transform];
    });
    expect(new Set(looks.map(([sway]) => sway)).size).toBe(4);
    expect(new Set(looks.map(([, turn]) => turn)).size).toBe(4);
  });

  it("beats the face in the last ten seconds from when the beat began, and bursts it from midnight", () => {
    const { parts, face } = countdown();
    const look = () => [face.style.transform, face.style.filter, face.style.opacity];
    const seen = new WeakMap<object, number>();
    Object.assign(parts, { state: "beat", stateKey: {} });
    stepCountdown(parts, held(5000, { top: 0, bottom: 267 }), seen);
    expect(face.style.transform).toBe("scale(1.07)");
    stepCountdown(parts, held(5400, { top: 0, bottom: 267 }), seen);
    expect(face.style.transform).toBe("none");
    // Ten seconds of beating later, midnight: the burst starts from its own beginning.
    Object.assign(parts, { state: "zero", stateKey: {} });
    stepCountdown(parts, held(15_000, { top: 0, bottom: 267 }), seen);
    expect(look()).toEqual(["none", "none", "1"]);
    stepCountdown(parts, held(15_000 + BURST_MS / 4, { top: 267, bottom: 533 }), seen);
    expect(look()).toEqual(["none", "none", "1"]);
    stepCountdown(parts, held(15_000 + BURST_MS, { top: 0, bottom: 267 }), seen);
    expect(look()).toEqual(["scale(1.8)", "brightness(1.9)", "0"]);
  });

  it("stays tilted without motion, but still flips its digits in", () => {
    const { parts, element, digit } = countdown();
    stepCountdown(parts, held(3500, { top: 0, bottom: 267 }, true), new WeakMap());
    expect([element.style.transform, digit.style.opacity]).toEqual(["rotateX(16deg) rotateY(-7deg)", "0"]);
  });
});
