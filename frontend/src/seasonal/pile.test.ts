import { describe, expect, it } from "vitest";
import {
  columnCount,
  cornerDepth,
  cornerFactor,
  deposit,
  edgeFactor,
  fillRatio,
  fitPile,
  makePile,
  maybeStartShed,
  relax,
  resample,
  type SnowPile,
  shapeColumns,
  startShed,
  stepShed,
  trail,
} from "./pile";

// Answers the given numbers in turn, then 0.5.
function sequence(...values: number[]): () => number {
  let i = 0;
  return () => values[i++] ?? 0.5;
}

function pileOf(h: number[], cap = 100): SnowPile {
  const pile = makePile(cap, false, sequence());
  pile.h = [...h];
  pile.v = h.map(() => 0);
  pile.cap = h.map(() => cap);
  pile.base = h.map(() => 0);
  pile.capSum = cap * h.length;
  pile.width = h.length * 4;
  return pile;
}

describe("pile shape", () => {
  it.each([
    { x: 0, r: 12, depth: 12, factor: 0 },
    { x: 6, r: 12, depth: 1.6077, factor: 0.82945 },
    { x: 11.9, r: 12, depth: 0.00042, factor: 0.99995 },
    { x: 12, r: 12, depth: 0, factor: 1 },
    { x: 30, r: 12, depth: 0, factor: 1 },
    { x: 0, r: 0, depth: 0, factor: 1 },
  ])("a corner of radius $r at $x px is $depth deep", ({ x, r, depth, factor }) => {
    expect(cornerDepth(x, r)).toBeCloseTo(depth, 4);
    expect(cornerFactor(x, r)).toBeCloseTo(factor, 4);
  });

  it.each([
    [2, 200, 2 / 12],
    [6, 200, 0.5],
    [100, 200, 1],
    [198, 200, 2 / 12],
  ])("the edge factor %f px into %i px is %f", (x, width, factor) => {
    expect(edgeFactor(x, width)).toBeCloseTo(factor, 10);
  });

  it.each([
    [1, 1],
    [4, 1],
    [5, 2],
    [90, 23],
    [401, 101],
  ])("a %i px surface has %i columns", (width, columns) => {
    expect(columnCount(width)).toBe(columns);
  });

  it("caps a square card by its edges and a flat ground by its limit alone", () => {
    const card = shapeColumns(40, 0, 0, 12, false);
    expect(card.cap.map((c) => Math.round(c * 1000) / 1000)).toEqual([2, 6, 10, 12, 12, 12, 12, 10, 6, 2]);
    expect(card.base).toEqual(new Array(10).fill(0));
    expect(card.capSum).toBeCloseTo(84, 10);
    const ground = shapeColumns(40, 0, 0, 16, true);
    expect(ground.cap).toEqual(new Array(10).fill(16));
  });

  it("lowers the base under a rounded corner on its side only", () => {
    const { base, cap } = shapeColumns(400, 16, 0, 12, false);
    expect(base[0]).toBeCloseTo(16 - Math.sqrt(256 - 196), 10);
    expect(base[3]).toBeCloseTo(16 - Math.sqrt(256 - 4), 10);
    expect(base[4]).toBe(0);
    expect(base[99]).toBe(0);
    expect(cap[3]).toBeCloseTo(12 * (1 - (16 - Math.sqrt(252)) / 16) ** 1.3, 10);
    expect(cap[96]).toBe(12);
  });

  it.each([
    { from: [1, 2, 3, 4], count: 2, to: [1, 3] },
    { from: [1, 2, 3, 4], count: 8, to: [1, 1, 2, 2, 3, 3, 4, 4] },
    { from: [1, 2, 3, 4], count: 3, to: [1, 2, 3] },
    { from: [], count: 2, to: [0, 0] },
  ])("resamples $from to $count columns", ({ from, count, to }) => {
    expect(resample(from, count)).toEqual(to);
  });

  it("keeps the settled material when a surface grows, within the new caps", () => {
    const pile = makePile(12, false, sequence());
    fitPile(pile, 400, 0, 0);
    pile.h.fill(12);
    fitPile(pile, 800, 0, 0);
    expect(pile.h).toHaveLength(200);
    expect(pile.h[100]).toBe(12);
    expect(pile.h[0]).toBeCloseTo(pile.cap[0]!, 10);
  });
});

describe("pile physics", () => {
  it("spreads a deposit over five columns on each side, within the caps", () => {
    const pile = pileOf(new Array(12).fill(0));
    pile.cap[4] = 0.5;
    deposit(pile, 5, 1);
    expect(pile.h[5]).toBe(1);
    expect(pile.h[6]).toBeCloseTo(Math.exp(-1 / 8), 10);
    expect(pile.h[4]).toBe(0.5);
    expect(pile.h[0]).toBeCloseTo(Math.exp(-25 / 8), 10);
    expect(pile.h[10]).toBeCloseTo(Math.exp(-25 / 8), 10);
    expect(pile.h[11]).toBe(0);
  });

  it("clips a deposit at the end of the pile", () => {
    const pile = pileOf([0, 0, 0]);
    deposit(pile, 0, 2);
    expect(pile.h).toEqual([2, 2 * Math.exp(-1 / 8), 2 * Math.exp(-4 / 8)]);
  });

  it("settles slopes above 1.5, sweeping in turn from either side", () => {
    const pile = pileOf([0, 0, 6]);
    relax(pile);
    expect(pile.h[1]).toBeCloseTo(1.35, 10);
    expect(pile.h[2]).toBeCloseTo(4.65, 10);
    relax(pile);
    expect(pile.h[0]).toBeCloseTo(0.117, 10);
    expect(pile.h[1]).toBeCloseTo(1.773, 10);
    expect(pile.h[2]).toBeCloseTo(4.11, 10);
    const gentle = pileOf([1, 2.5, 1]);
    relax(gentle);
    expect(gentle.h).toEqual([1, 2.5, 1]);
  });

  it("draws the shown height towards the settled one", () => {
    const pile = pileOf([1]);
    trail(pile, 0.05);
    expect(pile.v[0]).toBeCloseTo(1 - Math.exp(-0.15), 10);
  });

  it("sheds only a full enough pile, once its countdown has run out and by chance", () => {
    const full = () => pileOf(new Array(20).fill(80));
    const waiting = full();
    waiting.cd = 1;
    expect(maybeStartShed(waiting, 0.05, sequence(0))).toBe(false);
    expect(waiting.cd).toBeCloseTo(0.95, 10);

    const thin = pileOf(new Array(20).fill(70));
    thin.cd = 0;
    expect(fillRatio(thin)).toBeCloseTo(0.7, 10);
    expect(maybeStartShed(thin, 0.05, sequence(0))).toBe(false);

    const unlucky = full();
    unlucky.cd = 0;
    expect(maybeStartShed(unlucky, 0.05, sequence(0.006))).toBe(false);

    const lucky = full();
    lucky.cd = 0;
    expect(maybeStartShed(lucky, 0.05, sequence(0.005, 0.2, 0.5, 0.5, 0))).toBe(true);
    expect(lucky.shed).not.toBeNull();
    expect(lucky.cd).toBe(8);

    const ground = full();
    ground.flat = true;
    ground.cd = 0;
    expect(maybeStartShed(ground, 0.05, sequence(0))).toBe(false);
  });

  it("sheds from one end over its duration and lets its particles go", () => {
    const pile = pileOf(new Array(20).fill(10));
    // Left end, 10 + floor(0.5 × 10) = 15 columns, 1.6 + 1.2 × 0.5 = 2.2 s.
    const shed = startShed(pile, sequence(0.2, 0.5, 0.5));
    expect(shed.fromLeft).toBe(true);
    expect(shed.amounts).toHaveLength(15);
    expect(shed.duration).toBeCloseTo(2.2, 10);
    const total = shed.amounts.reduce((a, b) => a + b, 0);
    expect(shed.particles).toBe(Math.max(3, Math.min(16, Math.round(total / 3))));
    let released = 0;
    for (let t = 0; t < 2.3; t += 0.05) released += stepShed(pile, 0.05);
    expect(pile.shed).toBeNull();
    expect(released).toBe(shed.particles);
    expect(pile.h[0]).toBeCloseTo(2, 10);
    expect(pile.h[14]).toBeCloseTo(10 - 8 / 15, 10);
    expect(pile.h[15]).toBe(10);
  });
});
