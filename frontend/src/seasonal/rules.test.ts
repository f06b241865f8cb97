import { describe, expect, it } from "vitest";
import { nowMs, setClock } from "./clock";
import { isAnySeason, isChristmasEve, isChristmasSeason, isNewYearSeason, roomForWriting } from "./rules";
import { mulberry32 } from "./random";
import {
  flakeCount,
  flareInterval,
  glowDepositsPerSecond,
  rocketsPerSecond,
  shootingStarsPerSecond,
  starCount,
  volleyOnEntering,
} from "./rates";

describe("season rules", () => {
  it.each([
    { day: "2026-11-30", christmas: false, eve: false, newYear: false },
    { day: "2026-12-01", christmas: true, eve: false, newYear: false },
    { day: "2026-12-24", christmas: true, eve: true, newYear: false },
    { day: "2026-12-30", christmas: true, eve: false, newYear: false },
    { day: "2026-12-31", christmas: false, eve: false, newYear: true },
    { day: "2027-01-01", christmas: false, eve: false, newYear: true },
    { day: "2027-01-02", christmas: false, eve: false, newYear: false },
    { day: "2027-06-24", christmas: false, eve: false, newYear: false },
  ])("$day: snow $christmas, eve $eve, New Year $newYear", ({ day, christmas, eve, newYear }) => {
    for (const time of ["00:00:00", "12:00:00", "23:59:59"]) {
      const date = new Date(`${day}T${time}`);
      expect(isChristmasSeason(date)).toBe(christmas);
      expect(isChristmasEve(date)).toBe(eve);
      expect(isNewYearSeason(date)).toBe(newYear);
      expect(isAnySeason(date)).toBe(christmas || newYear);
    }
  });

  it.each([
    [1101, 651, true],
    [1100, 900, false],
    [1400, 650, false],
    [1000, 800, false],
  ])("a %i x %i window has room for the writing: %s", (width, height, room) => {
    expect(roomForWriting(width, height)).toBe(room);
  });
});

describe("the clock seam", () => {
  it("shows a set time and goes back to the system's", () => {
    setClock("2026-12-31T23:59:50");
    expect(Math.abs(nowMs() - new Date("2026-12-31T23:59:50").getTime())).toBeLessThan(1000);
    setClock(null);
    expect(Math.abs(nowMs() - Date.now())).toBeLessThan(1000);
    setClock("not a date");
    expect(Math.abs(nowMs() - Date.now())).toBeLessThan(1000);
  });
});

describe("mulberry32", () => {
  it("gives the published generator's first outputs for the seed 2027", () => {
    const random = mulberry32(2027);
    const first = [random(), random(), random(), random(), random()];
    expect(first).toEqual([
      0.98798907129094, 0.5169636213686317, 0.19619796960614622, 0.41229676525108516, 0.3498533582314849,
    ]);
  });
});

describe("rates", () => {
  it.each([
    { phase: "counter", left: 3_600_000, normal: 1.5, reduced: 0.6 },
    { phase: "counter", left: 10_000, normal: 2.8, reduced: 1.12 },
    { phase: "counter", left: 0, normal: 2.8, reduced: 1.12 },
    { phase: "zero", left: 0, normal: 0, reduced: 0 },
    { phase: "celebrate", left: 0, normal: 3.2, reduced: 1.28 },
    { phase: "off", left: 0, normal: 0, reduced: 0 },
  ] as const)("rockets in $phase with $left ms left", ({ phase, left, normal, reduced }) => {
    expect(rocketsPerSecond(phase, left, false)).toBeCloseTo(normal, 10);
    expect(rocketsPerSecond(phase, left, true)).toBeCloseTo(reduced, 10);
  });

  it.each([
    ["counter", 14],
    ["zero", 38],
    ["celebrate", 0],
    ["off", 0],
  ] as const)("entering %s fires a volley of %i", (phase, rockets) => {
    expect(volleyOnEntering(phase)).toBe(rockets);
  });

  it.each([
    { size: [800, 600], flakes: 70, stars: 130, reducedStars: 91 },
    { size: [1280, 800], flakes: 114, stars: 244, reducedStars: 171 },
    { size: [1920, 1080], flakes: 230, stars: 494, reducedStars: 346 },
    { size: [3840, 2160], flakes: 260, stars: 560, reducedStars: 392 },
  ])("a $size window has $flakes flakes and $stars stars", ({ size, flakes, stars, reducedStars }) => {
    const [w, h] = size as [number, number];
    expect(flakeCount(w, h)).toBe(flakes);
    expect(starCount(w, h, false)).toBe(stars);
    expect(starCount(w, h, true)).toBe(reducedStars);
  });

  it("stops shooting stars and flares under reduced motion", () => {
    expect(shootingStarsPerSecond(false)).toBe(0.22);
    expect(shootingStarsPerSecond(true)).toBe(0);
    expect(flareInterval(false)).toBe(1.1);
    expect(flareInterval(true)).toBeNull();
    expect(glowDepositsPerSecond(600)).toBe(5);
  });
});
