import { describe, expect, it } from "vitest";
import { EVE_WRITING } from "./christmas/ChristmasLayer";
import { penAt, penStrokes, penTimeline } from "./pen";

const box = { left: 45, right: 855, top: 12, bottom: 188 };

describe("pen", () => {
  it("lays its strokes side by side, closer than their width, lifting the pen at each word", () => {
    const strokes = penStrokes(EVE_WRITING.text, EVE_WRITING.strokes, box);
    expect(strokes).toHaveLength(70);
    const centres = strokes.map((s) => (s.from.x + s.to.x) / 2);
    for (let i = 1; i < centres.length; i++)
      expect(centres[i]! - centres[i - 1]!).toBeLessThan(EVE_WRITING.strokeWidth);
    expect(strokes.filter((s) => s.lift).map((s) => strokes.indexOf(s))).toEqual([Math.ceil((6 / 13) * 70)]);
  });

  it("shares the drawing time by length, with pauses and the longer pause before a lift", () => {
    const strokes = penStrokes("ab cd", 4, box);
    const timeline = penTimeline(strokes, { totalMs: 4000, pauseMs: 30, liftMs: 140 });
    const lifted = strokes.findIndex((s) => s.lift);
    expect(lifted).toBe(3);
    expect(timeline.map((t) => Math.round(t.start))).toEqual([0, 1030, 2060, 3230]);
    expect(timeline[3]!.end).toBeCloseTo(4000 + 3 * 30 + 140, 6);
  });

  it.each([
    { ms: 0, drawn: [0, 0], writing: true, done: false },
    { ms: 500, drawn: [0.5, 0], writing: true, done: false },
    { ms: 1010, drawn: [1, 0], writing: false, done: false },
    { ms: 1530, drawn: [1, 0.5], writing: true, done: false },
    { ms: 2030, drawn: [1, 1], writing: false, done: true },
  ])("at $ms ms the strokes are drawn $drawn", ({ ms, drawn, writing, done }) => {
    const strokes = penStrokes("ab", 2, box);
    const timeline = penTimeline(strokes, { totalMs: 2000, pauseMs: 30, liftMs: 0 });
    const state = penAt(strokes, timeline, ms);
    expect(state.drawn.map((d) => Math.round(d * 100) / 100)).toEqual(drawn);
    expect([state.writing, state.done]).toEqual([writing, done]);
    expect(state.pen === null).toBe(done);
  });
});
