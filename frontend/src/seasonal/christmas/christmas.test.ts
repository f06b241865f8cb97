import { afterEach, describe, expect, it } from "vitest";
import { BANDS, bandAt, middleIn } from "../frameLoop";
import { mulberry32 } from "../random";
import { makeFlake } from "./snow";
import { drawFlakes, pulseStar } from "./snowEngine";
import { STAR_CYCLE_MS, STAR_STEPS, starPulse } from "./star";

afterEach(() => {
  document.body.innerHTML = "";
});

// A 2D context that records the centre of every arc it fills.
function arcRecorder() {
  const drawn: { x: number; y: number }[] = [];
  let pending: { x: number; y: number } | null = null;
  const ctx = {
    fillStyle: "",
    globalAlpha: 1,
    beginPath: () => {
      pending = null;
    },
    arc: (x: number, y: number) => {
      pending = { x, y };
    },
    fill: () => {
      if (pending) drawn.push(pending);
    },
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, drawn };
}

describe("flakes drawn band by band", () => {
  it("draws each flake in every band it reaches into, and every flake once a round of bands", () => {
    const random = mulberry32(7);
    const flakes = Array.from({ length: 260 }, () => makeFlake(random, 1280, 800, true));
    // Flakes on the band edges and just outside the window.
    flakes.push({ ...flakes[0]!, y: 267, r: 2 }, { ...flakes[0]!, y: 266, r: 2 }, { ...flakes[0]!, y: -2, r: 3 });
    const seen = new Map<string, number>();
    for (let band = 0; band < BANDS; band++) {
      const span = bandAt(band, 800);
      const { ctx, drawn } = arcRecorder();
      drawFlakes(ctx, [flakes], span);
      const expected = flakes.filter((f) => f.y + f.r >= span.top && f.y - f.r < span.bottom);
      expect(drawn).toEqual(expected.map((f) => ({ x: f.x, y: f.y })));
      for (const d of drawn) seen.set(`${d.x},${d.y}`, (seen.get(`${d.x},${d.y}`) ?? 0) + 1);
    }
    for (const f of flakes) expect(seen.get(`${f.x},${f.y}`)).toBeGreaterThanOrEqual(1);
  });
});

describe("nativity star pulse", () => {
  it.each([
    // The old keyframes: 0.75 and 0.94 at the start and end of the 2.6 s, 1 and 1.08 halfway.
    { ms: 0, opacity: 0.75, scale: 0.94 },
    { ms: 1300, opacity: 1, scale: 1.08 },
    { ms: 2599, opacity: 0.75, scale: 0.94 },
    { ms: 2600, opacity: 0.75, scale: 0.94 },
    { ms: 650, opacity: 0.875, scale: 1.01 },
    { ms: -650, opacity: 0.875, scale: 1.01 },
  ])("at $ms ms holds $opacity", ({ ms, opacity, scale }) => {
    const pulse = starPulse(ms, STAR_STEPS);
    expect(pulse.opacity).toBeCloseTo(opacity, 2);
    expect(pulse.scale).toBeCloseTo(scale, 2);
  });

  it("changes in small steps, rising to halfway and falling back", () => {
    const values = Array.from(
      { length: STAR_STEPS },
      (_, i) => starPulse((i * STAR_CYCLE_MS) / STAR_STEPS, STAR_STEPS).opacity,
    );
    for (let i = 1; i < STAR_STEPS; i++) {
      const change = values[i]! - values[i - 1]!;
      expect(Math.abs(change)).toBeLessThanOrEqual(0.04);
      expect(change >= 0).toBe(i <= STAR_STEPS / 2);
    }
  });

  it.each([
    { box: { top: 494, bottom: 531 }, band: { top: 400, bottom: 600 }, inside: true },
    { box: { top: 380, bottom: 422 }, band: { top: 400, bottom: 600 }, inside: true },
    { box: { top: 360, bottom: 420 }, band: { top: 400, bottom: 600 }, inside: false },
    { box: { top: 580, bottom: 622 }, band: { top: 400, bottom: 600 }, inside: false },
  ])("a star $box has its middle in band $band: $inside", ({ box, band, inside }) => {
    expect(middleIn(box, band)).toBe(inside);
  });

  it("is set only on a frame whose band holds the star, and once a step while held", () => {
    document.body.innerHTML = '<svg class="nativity-star"></svg>';
    const star = document.querySelector<SVGElement>(".nativity-star")!;
    star.getBoundingClientRect = () =>
      ({ left: 494, right: 531, top: 459, bottom: 496, width: 37, height: 37 }) as DOMRect;
    pulseStar(star, 1300, { top: 0, bottom: 400 }, true);
    expect(star.style.opacity).toBe("");
    pulseStar(star, 1300, { top: 400, bottom: 600 }, true);
    expect([star.style.opacity, star.style.transform]).toEqual(["1", "scale(1.08)"]);
    pulseStar(star, 1310, { top: 400, bottom: 600 }, true);
    expect(star.style.opacity).toBe("1");
    pulseStar(star, 1300 + STAR_CYCLE_MS / STAR_STEPS, { top: 400, bottom: 600 }, true);
    expect(Number(star.style.opacity)).toBeLessThan(1);
    // Moving, it changes on every frame.
    pulseStar(star, 600, { top: 400, bottom: 600 }, false);
    const moving = star.style.opacity;
    pulseStar(star, 617, { top: 400, bottom: 600 }, false);
    expect(star.style.opacity).not.toBe(moving);
  });
});
