import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubAnimationFrames } from "./animationFrameStub";
import { BANDS, bandAt, bandRows, runFrameLoop } from "./frameLoop";

interface Call {
  canvas: HTMLCanvasElement;
  name: string;
  args: unknown[];
}

let calls: Call[] = [];
let runFrame: (timeMs: number) => void;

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
  runFrame = stubAnimationFrames();
  Object.assign(window, { innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1 });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    return recordingContext(this) as unknown as CanvasRenderingContext2D;
  } as never);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// The rows of the page's canvas that a frame's calls touch; every call spans its whole width.
function touched(shown: HTMLCanvasElement, list: Call[]): { top: number; bottom: number } {
  let top = Number.POSITIVE_INFINITY;
  let bottom = Number.NEGATIVE_INFINITY;
  for (const call of list) {
    if (call.canvas !== shown) continue;
    const [x, y, w, h] = call.name === "drawImage" ? (call.args.slice(5) as number[]) : (call.args as number[]);
    expect(["clearRect", "drawImage"]).toContain(call.name);
    expect([x, w]).toEqual([0, 1280]);
    top = Math.min(top, y!);
    bottom = Math.max(bottom, y! + h!);
  }
  return { top, bottom };
}

describe("frame loop", () => {
  it("draws every frame's scene off the page and changes the page's canvas a band at a time", () => {
    const shown = document.createElement("canvas");
    const scenes: number[] = [];
    const stop = runFrameLoop(shown, ({ ctx, timeMs }) => {
      scenes.push(timeMs);
      ctx.fillRect(0, 0, 1280, 800);
    });
    const spans: { top: number; bottom: number }[] = [];
    for (let i = 0; i < BANDS * 2; i++) {
      calls = [];
      runFrame(1000 + i * 16);
      spans.push(touched(shown, calls));
      expect(calls.some((c) => c.canvas !== shown && c.name === "fillRect")).toBe(true);
    }
    stop();
    expect(scenes).toHaveLength(BANDS * 2);
    for (const span of spans) expect(span.bottom - span.top).toBeLessThanOrEqual(Math.ceil(800 / BANDS));
    // Consecutive frames show the whole height, each part once.
    const first = spans.slice(0, BANDS).sort((a, b) => a.top - b.top);
    expect(first[0]!.top).toBe(0);
    expect(first[BANDS - 1]!.bottom).toBe(800);
    for (let i = 1; i < BANDS; i++) expect(first[i]!.top).toBe(first[i - 1]!.bottom);
    expect(spans.slice(BANDS)).toEqual(spans.slice(0, BANDS));
  });

  it("clips each frame's scene to the band it shows, and every loop of a frame shows the same band", () => {
    const first = document.createElement("canvas");
    const second = document.createElement("canvas");
    const bands: { top: number; bottom: number }[][] = [[], []];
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
      expect(rect?.args).toEqual([0, frame.top, 1280, frame.bottom - frame.top]);
      for (const shown of [first, second]) expect(touched(shown, calls)).toEqual(frame);
    }
    for (const stop of stops) stop();
  });

  it("shows no band on a frame that steps the page's own animations, and moves the scene by both frames' time", () => {
    document.documentElement.dataset.backdrop = "none";
    const target = document.body.appendChild(document.createElement("div"));
    let state: AnimationPlayState = "running";
    const motion = {
      get playState() {
        return state;
      },
      playbackRate: 1,
      currentTime: 0,
      effect: { target, getComputedTiming: () => ({ endTime: 10_000 }) },
      pause() {
        state = "paused";
      },
      play() {
        state = "running";
      },
      finish() {
        state = "finished";
      },
    };
    Object.defineProperty(document, "getAnimations", { configurable: true, value: () => [motion] });
    const shown = document.createElement("canvas");
    const steps: number[] = [];
    const stop = runFrameLoop(shown, ({ step }) => void steps.push(step));
    const showsBand: boolean[] = [];
    for (let i = 0; i < 6; i++) {
      calls = [];
      runFrame(3000 + i * 16);
      showsBand.push(calls.some((c) => c.canvas === shown));
    }
    expect(state).toBe("paused");
    // A hidden page shows no frames: the page's animations run on their own meanwhile.
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "hidden" });
    runFrame(3100);
    expect(state).toBe("running");
    Reflect.deleteProperty(document, "visibilityState");
    runFrame(3116);
    expect(state).toBe("paused");
    stop();
    expect(showsBand).toEqual([false, true, false, true, false, true]);
    expect(steps.slice(1)).toEqual([0.032, 0.032]);
    // With no loop left, the page's animations run on their own.
    expect(state).toBe("running");
    Reflect.deleteProperty(document, "getAnimations");
    delete document.documentElement.dataset.backdrop;
    target.remove();
  });

  it.each([
    // A writing 200 px high at y = 80 in an 800 px window, its canvas 200 pixels high (ratio 1).
    { band: { top: 0, bottom: 267 }, box: { top: 80, height: 200 }, pixels: 200, rows: { top: 0, bottom: 187 } },
    { band: { top: 267, bottom: 533 }, box: { top: 80, height: 200 }, pixels: 200, rows: { top: 187, bottom: 200 } },
    // At a pixel ratio of 2 the canvas has twice the pixels.
    { band: { top: 0, bottom: 267 }, box: { top: 80, height: 200 }, pixels: 400, rows: { top: 0, bottom: 374 } },
    // A box outside the band, or without height, changes nothing.
    { band: { top: 533, bottom: 800 }, box: { top: 80, height: 200 }, pixels: 200, rows: { top: 0, bottom: 0 } },
    { band: { top: 0, bottom: 267 }, box: { top: 80, height: 0 }, pixels: 0, rows: { top: 0, bottom: 0 } },
  ])("a canvas over $box shows rows $rows of band $band", ({ band, box, pixels, rows }) => {
    expect(bandRows(band, box, pixels)).toEqual(rows);
  });

  it.each([
    [0, 800, { top: 0, bottom: 267 }],
    [1, 800, { top: 267, bottom: 533 }],
    [2, 800, { top: 533, bottom: 800 }],
    [3, 800, { top: 0, bottom: 267 }],
    [2, 601, { top: 401, bottom: 601 }],
  ])("frame %i of a canvas %i high shows %o", (frame, height, band) => {
    expect(bandAt(frame, height)).toEqual(band);
  });
});
