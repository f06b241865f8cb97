import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BANDS, bandAt, bandColumns, runFrameLoop } from "./frameLoop";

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

  it("clips each frame's scene to the band it shows, and every loop of a frame shows the same band", () => {
    const first = document.createElement("canvas");
    const second = document.createElement("canvas");
    const bands: { left: number; right: number }[][] = [[], []];
    const stops = [first, second].map((canvas, i) =>
      runFrameLoop(canvas, ({ band }) => {
        bands[i]!.push(band);
      }),
    );
    for (let i = 0; i < BANDS + 1; i++) {
      calls = [];
      runFrame(2000 + i * 16);
      const frame = bands[0]![i]!;
      expect(bands[1]![i]).toEqual(frame);
      // The scene's clip is the band, set before the frame draws; the page's canvases change there only.
      const clip = calls.findIndex((c) => c.canvas !== first && c.canvas !== second && c.name === "clip");
      const rect = calls
        .slice(0, clip)
        .reverse()
        .find((c) => c.name === "rect");
      expect(rect?.args).toEqual([frame.left, 0, frame.right - frame.left, 800]);
      for (const shown of [first, second]) expect(touched(shown, calls)).toEqual(frame);
    }
    for (const stop of stops) stop();
  });

  it.each([
    // A writing 760 px wide at x = 260 in a 1280 px window, its canvas 760 pixels wide (ratio 1).
    { band: { left: 0, right: 427 }, box: { left: 260, width: 760 }, pixels: 760, columns: { left: 0, right: 167 } },
    {
      band: { left: 427, right: 853 },
      box: { left: 260, width: 760 },
      pixels: 760,
      columns: { left: 167, right: 593 },
    },
    {
      band: { left: 853, right: 1280 },
      box: { left: 260, width: 760 },
      pixels: 760,
      columns: { left: 593, right: 760 },
    },
    // At a pixel ratio of 2 the canvas has twice the pixels.
    {
      band: { left: 427, right: 853 },
      box: { left: 260, width: 760 },
      pixels: 1520,
      columns: { left: 334, right: 1186 },
    },
    // A box outside the band, or without width, changes nothing.
    { band: { left: 0, right: 427 }, box: { left: 500, width: 200 }, pixels: 200, columns: { left: 0, right: 0 } },
    { band: { left: 0, right: 427 }, box: { left: 0, width: 0 }, pixels: 0, columns: { left: 0, right: 0 } },
  ])("a canvas over $box shows columns $columns of band $band", ({ band, box, pixels, columns }) => {
    expect(bandColumns(band, box, pixels)).toEqual(columns);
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
