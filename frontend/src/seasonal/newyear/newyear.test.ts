import { describe, expect, it } from "vitest";
import type { Spark } from "./fireworks";
import { reachesBand } from "./fireworksEngine";
import { FIRST_LINE, SECOND_LINE } from "./Greetings";
import { firstPhase, nextPhase, type PhaseState, splitCountdown } from "./phase";
import { buildSkyline, FADE_STEPS, SKYLINE_HEIGHT, skylineFade } from "./skyline";

const at = (text: string) => new Date(text).getTime();

describe("New Year phases", () => {
  it.each([
    { start: "2026-12-30T23:59:59", phase: "off", left: 0 },
    { start: "2026-12-31T00:00:00", phase: "counter", left: 86_400_000 },
    { start: "2026-12-31T23:59:50", phase: "counter", left: 10_000 },
    { start: "2027-01-01T00:00:00", phase: "celebrate", left: 0 },
    { start: "2027-01-01T23:59:59", phase: "celebrate", left: 0 },
    { start: "2027-01-02T00:00:00", phase: "off", left: 0 },
  ])("a layer started at $start is in $phase", ({ start, phase, left }) => {
    expect(firstPhase(at(start))).toEqual({ phase, leftMs: left, zeroUntil: 0 });
  });

  it("passes midnight through an 1800 ms zero into celebrate, then off on 2 January", () => {
    const midnight = at("2027-01-01T00:00:00");
    const steps: [number, string, number][] = [
      [at("2026-12-31T23:59:50"), "counter", 10_000],
      [midnight - 250, "counter", 250],
      [midnight + 100, "zero", 0],
      [midnight + 1000, "zero", 0],
      [midnight + 1899, "zero", 0],
      [midnight + 1900, "celebrate", 0],
      [midnight + 60_000, "celebrate", 0],
      [at("2027-01-02T00:00:00"), "off", 0],
    ];
    let state: PhaseState = firstPhase(steps[0]![0]);
    for (const [time, phase, left] of steps) {
      state = nextPhase(state, time);
      expect([time - midnight, state.phase, state.leftMs]).toEqual([time - midnight, phase, left]);
    }
  });

  it.each([
    { left: 0, parts: { days: "00", hours: "00", minutes: "00", seconds: "00" } },
    { left: 999, parts: { days: "00", hours: "00", minutes: "00", seconds: "00" } },
    { left: 10_000, parts: { days: "00", hours: "00", minutes: "00", seconds: "10" } },
    { left: 86_399_999, parts: { days: "00", hours: "23", minutes: "59", seconds: "59" } },
    { left: 90_061_000, parts: { days: "01", hours: "01", minutes: "01", seconds: "01" } },
    { left: 99 * 86_400_000, parts: { days: "99", hours: "00", minutes: "00", seconds: "00" } },
    { left: 100 * 86_400_000, parts: { days: "100", hours: "00", minutes: "00", seconds: "00" } },
    { left: -5000, parts: { days: "00", hours: "00", minutes: "00", seconds: "00" } },
  ])("$left ms left reads $parts", ({ left, parts }) => {
    expect(splitCountdown(left)).toEqual(parts);
  });
});

describe("skyline", () => {
  it("gives the same city for the same width and covers the width with both rows", () => {
    const city = buildSkyline(1280);
    expect(buildSkyline(1280)).toEqual(city);
    expect(buildSkyline(1281)).not.toEqual(city);
    for (const [row, w, h] of [
      [city.far, [22, 52], [25, 62]],
      [city.near, [26, 62], [40, 100]],
    ] as const) {
      expect(row[0]!.x).toBe(0);
      const last = row[row.length - 1]!;
      expect(last.x + last.width).toBeGreaterThanOrEqual(1280);
      expect(last.x).toBeLessThan(1280);
      for (const b of row) {
        expect(b.width).toBeGreaterThanOrEqual(w[0]);
        expect(b.width).toBeLessThanOrEqual(w[1]);
        expect(b.height).toBeGreaterThanOrEqual(h[0]);
        expect(b.height).toBeLessThanOrEqual(h[1]);
        expect(b.antenna === 0 || (b.antenna >= 8 && b.antenna <= 18)).toBe(true);
      }
    }
  });

  it("puts lit windows on the near buildings' grid", () => {
    const city = buildSkyline(1280);
    expect(city.windows.length).toBeGreaterThan(0);
    for (const w of city.windows) {
      const b = city.near.find((n) => w.x >= n.x && w.x < n.x + n.width)!;
      expect((w.x - b.x - 5) % 9).toBeCloseTo(0, 6);
      expect((w.y - (SKYLINE_HEIGHT - b.height) - 8) % 11).toBeCloseTo(0, 6);
      expect(w.x + 3.5).toBeLessThanOrEqual(b.x + b.width);
    }
    expect(new Set(city.windows.map((w) => w.group))).toEqual(new Set([0, 1, 2]));
  });
});

describe("skyline windows' fade", () => {
  it.each([
    // Group 0: 3.1 s a round from the start; half of it at 0.35.
    { group: 0, ms: 0, opacity: 0.95 },
    { group: 0, ms: 1550, opacity: 0.35 },
    { group: 0, ms: 3100 / 4, opacity: 0.65 },
    { group: 0, ms: 3100 + 1550, opacity: 0.35 },
    { group: 0, ms: 3099, opacity: 0.942 },
    // Group 1 starts 1.2 s in, group 2 2.6 s in, holding 0.95 until then.
    { group: 1, ms: 1199, opacity: 0.95 },
    { group: 1, ms: 1200 + 2150, opacity: 0.35 },
    { group: 2, ms: 2599, opacity: 0.95 },
    { group: 2, ms: 2600 + 1300, opacity: 0.65 },
  ] as const)("group $group at $ms ms: $opacity", ({ group, ms, opacity }) => {
    expect(skylineFade(group, ms, FADE_STEPS)).toBe(opacity);
  });

  it("held, holds each step an even share of the round, falls and rises back, at most 0.09 a step", () => {
    const values = Array.from({ length: FADE_STEPS }, (_, i) =>
      skylineFade(0, (i * 3100) / FADE_STEPS + 1, FADE_STEPS),
    );
    expect(values.slice(1, FADE_STEPS / 2)).toEqual(values.slice(FADE_STEPS / 2 + 1).reverse());
    for (let i = 1; i < FADE_STEPS; i++) expect(Math.abs(values[i]! - values[i - 1]!)).toBeLessThanOrEqual(0.09);
  });
});

describe("sparks drawn band by band", () => {
  const band = { top: 267, bottom: 533 };
  it.each([
    { what: "an ember inside", y: 400, py: 400, ember: true, reaches: true },
    { what: "an ember whose dot touches the top edge", y: 265, py: 265, ember: true, reaches: true },
    { what: "an ember above it", y: 260, py: 260, ember: true, reaches: false },
    { what: "an ember whose dot starts at the bottom edge", y: 535, py: 535, ember: true, reaches: false },
    { what: "a streak from outside into it", y: 270, py: 250, ember: false, reaches: true },
    { what: "a streak from it to outside", y: 550, py: 530, ember: false, reaches: true },
    { what: "a streak wholly below it", y: 560, py: 540, ember: false, reaches: false },
    // An ember's last position does not count, only its dot.
    { what: "an ember that was inside", y: 260, py: 400, ember: true, reaches: false },
  ])("$what: $reaches", ({ y, py, ember, reaches }) => {
    const spark = { x: 100, px: 100, y, py, size: 2, ember } as Spark;
    expect(reachesBand(spark, band)).toBe(reaches);
  });
});

describe("greetings", () => {
  it.each([
    [FIRST_LINE, "Feliz Año Nuevo", 900, 165, 76, 12.9],
    [SECOND_LINE, "Y muchos éxitos en su vida", 900, 130, 131, 10.1],
  ])("%#: writes its line in its strokes", (line, text, width, height, strokes, strokeWidth) => {
    expect([line.text, line.width, line.height, line.strokes, line.strokeWidth]).toEqual([
      text,
      width,
      height,
      strokes,
      strokeWidth,
    ]);
    expect(line.timing).toEqual({ totalMs: 5200, pauseMs: 0, liftMs: 90 });
  });
});
