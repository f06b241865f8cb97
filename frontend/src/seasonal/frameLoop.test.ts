import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BANDS, bandAt, runFrameLoop } from "./frameLoop";

interface Call {
  canvas: HTMLCanvasElement;
  name: string;
  args: unknown[];
}

let calls: Call[] = [];
let frames: FrameRequestCallback[] = [];

// A 2D context that records what is drawn on which canvas.
function recordingContext(canvas: HTMLCanvasElement) {
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push({ canvas, name, args });
  return new Proxy({} as Record<string, unknown>, {
    get: (target, key: string) => target[key] ?? record(key),
    set: (target, key: string, value) => {
      target[key] = value;
      return true;
    },
  });
}

beforeEach(() => {
  calls = [];
  frames = [];
  Object.assign(window, { innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1 });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    return recordingContext(this) as unknown as CanvasRenderingContext2D;
  } as never);
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function runFrame(timeMs: number) {
  const pending = frames;
  frames = [];
  for (const callback of pending) callback(timeMs);
}

// The horizontal span of the page's canvas that a frame's calls touch.
function touched(shown: HTMLCanvasElement, list: Call[]): { left: number; right: number } {
  let left = Number.POSITIVE_INFINITY;
  let right = Number.NEGATIVE_INFINITY;
  for (const call of list) {
    if (call.canvas !== shown) continue;
    const [x, , w] = call.name === "drawImage" ? (call.args.slice(5) as number[]) : (call.args as number[]);
    expect(["clearRect", "drawImage"]).toContain(call.name);
    left = Math.min(left, x!);
    right = Math.max(right, x! + w!);
  }
  return { left, right };
}

describe("frame loop", () => {
  it("draws every frame's scene off the page and changes the page's canvas a band at a time", () => {
    const shown = document.createElement("canvas");
    const scenes: number[] = [];
    const stop = runFrameLoop(shown, ({ ctx, timeMs }) => {
      scenes.push(timeMs);
      ctx.fillRect(0, 0, 1280, 800);
    });
    const spans: { left: number; right: number }[] = [];
    for (let i = 0; i < BANDS * 2; i++) {
      calls = [];
      runFrame(1000 + i * 16);
      spans.push(touched(shown, calls));
      expect(calls.some((c) => c.canvas !== shown && c.name === "fillRect")).toBe(true);
    }
    stop();
    expect(scenes).toHaveLength(BANDS * 2);
    for (const span of spans) expect(span.right - span.left).toBeLessThanOrEqual(Math.ceil(1280 / BANDS));
    // Consecutive frames show the whole width, each part once.
    const first = spans.slice(0, BANDS).sort((a, b) => a.left - b.left);
    expect(first[0]!.left).toBe(0);
    expect(first[BANDS - 1]!.right).toBe(1280);
    for (let i = 1; i < BANDS; i++) expect(first[i]!.left).toBe(first[i - 1]!.right);
    expect(spans.slice(BANDS)).toEqual(spans.slice(0, BANDS));
  });

  it.each([
    [0, 1280, { left: 0, right: 427 }],
    [1, 1280, { left: 427, right: 853 }],
    [2, 1280, { left: 853, right: 1280 }],
    [3, 1280, { left: 0, right: 427 }],
    [2, 1001, { left: 667, right: 1001 }],
  ])("frame %i of a canvas %i wide shows %o", (frame, width, band) => {
    expect(bandAt(frame, width)).toEqual(band);
  });
});
