import { describe, expect, it } from "vitest";
import { cubicEase } from "../components/easing";
import { STAR_CYCLE_MS, STAR_STEPS, starPulse } from "./christmas/star";
import { EASE_IN_OUT, swing } from "./curve";
import { GLOW_CYCLE_MS, GLOW_STEPS, glowOpacity } from "./lettering";
import { SWAY_CYCLE_MS, SWAY_STEPS, swayAt } from "./newyear/countdownSteps";
import { FADE_STEPS, skylineFade } from "./newyear/skyline";
import { PULSE_CYCLE_MS, PULSE_STEPS, pulseOpacity } from "./pagePulse";

describe("the one curve", () => {
  it.each([
    { phase: 0, value: 0 },
    { phase: 0.25, value: cubicEase(0.42, 0.58, 0.5) },
    { phase: 0.5, value: 1 },
    { phase: 0.75, value: cubicEase(0.42, 0.58, 0.5) },
  ])("moving, it is $value at $phase of its cycle", ({ phase, value }) => {
    expect(swing(phase * 1000, 1000, 0)).toBeCloseTo(value, 6);
    expect(swing(phase * 1000 + 3000, 1000, 0)).toBeCloseTo(value, 6);
    expect(swing(phase * 1000 - 3000, 1000, 0)).toBeCloseTo(value, 6);
  });

  it("held, each step keeps its start's value, and a step's start counts as that step", () => {
    const steps = 48;
    const cycle = 7000;
    for (let step = 0; step < steps; step++) {
      const start = (step * cycle) / steps;
      const value = swing(start, cycle, 0);
      for (const into of [0, 0.3, 0.99])
        expect(swing(start + (into * cycle) / steps, cycle, steps)).toBeCloseTo(value, 9);
    }
  });

  it("is symmetric: it falls back as it rose", () => {
    for (const t of [0.1, 0.2, 0.37, 0.49]) expect(swing(t * 100, 100, 0)).toBeCloseTo(swing((1 - t) * 100, 100, 0), 9);
  });
});

// Each slow motion of the layers: its value at a time, held or moving; its value at the start of
// the cycle and halfway; its cycle and its held steps.
const MOTIONS = [
  {
    name: "the nativity star's opacity",
    at: (ms: number, steps: number) => starPulse(ms, steps).opacity,
    from: 0.75,
    to: 1,
    cycle: STAR_CYCLE_MS,
    steps: STAR_STEPS,
  },
  {
    name: "the nativity star's size",
    at: (ms: number, steps: number) => starPulse(ms, steps).scale,
    from: 0.94,
    to: 1.08,
    cycle: STAR_CYCLE_MS,
    steps: STAR_STEPS,
  },
  {
    name: "the countdown's tilt",
    at: (ms: number, steps: number) => swayAt(ms, steps).x,
    from: 16,
    to: 12,
    cycle: SWAY_CYCLE_MS,
    steps: SWAY_STEPS,
  },
  {
    name: "the countdown's turn",
    at: (ms: number, steps: number) => swayAt(ms, steps).y,
    from: -7,
    to: 7,
    cycle: SWAY_CYCLE_MS,
    steps: SWAY_STEPS,
  },
  {
    name: "the skyline's first lit windows",
    at: (ms: number, steps: number) => skylineFade(0, ms, steps),
    from: 0.95,
    to: 0.35,
    cycle: 3100,
    steps: FADE_STEPS,
  },
  {
    name: "the writing's glow",
    at: (ms: number, steps: number) => glowOpacity(ms, steps),
    from: 0.3,
    to: 0.85,
    cycle: GLOW_CYCLE_MS,
    steps: GLOW_STEPS,
  },
  {
    name: "the page's pulsing dots",
    at: (ms: number, steps: number) => pulseOpacity(ms, steps),
    from: 1,
    to: 0.5,
    cycle: PULSE_CYCLE_MS,
    steps: PULSE_STEPS,
    ease: [0.4, 0.6] as const,
  },
];

describe.each(MOTIONS)("$name", ({ at, from, to, cycle, steps, ...motion }) => {
  const ease = motion.ease ?? EASE_IN_OUT;
  it("follows the one curve from its start to halfway and back", () => {
    for (const t of [0, 0.1, 0.25, 0.5, 0.6, 0.9]) {
      expect(at(t * cycle, 0)).toBeCloseTo(from + (to - from) * swing(t * cycle, cycle, 0, ease), 2);
    }
    expect(at(cycle / 2, 0)).toBeCloseTo(to, 3);
  });

  it("moves on every frame, or in its held steps", () => {
    const frames = Array.from({ length: 30 }, (_, i) => (cycle * 0.2 + i * 16.7) % cycle);
    const moving = frames.map((ms) => at(ms, 0));
    const held = frames.map((ms) => at(ms, steps));
    expect(new Set(moving).size).toBeGreaterThan(25);
    expect(new Set(held).size).toBeLessThanOrEqual(Math.ceil((30 * 16.7 * steps) / cycle) + 1);
    for (const ms of frames) {
      const start = (Math.floor((ms * steps) / cycle + 1e-9) * cycle) / steps;
      expect(at(ms, steps)).toBeCloseTo(at(start, 0), 3);
    }
  });
});
