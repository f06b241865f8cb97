import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubAnimationFrames } from "./animationFrameStub";
import { BANDS, bandAt, bandRows, runFrameLoop, WHOLE } from "./frameLoop";

const painting = vi.hoisted(() => ({ processor: true }));
vi.mock("../window/painting", () => ({ paintsOnProcessor: () => painting.processor }));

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

let contextOptions: unknown[] = [];

beforeEach(() => {
  painting.processor = true;
  calls = [];
  contextOptions = [];
  runFrame = stubAnimationFrames();
  Object.assign(window, { innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1 });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (
    this: HTMLCanvasElement,
    _kind: string,
    options?: unknown,
  ) {
    contextOptions.push(options);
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

  it("with a GPU redraws the whole page canvas on every frame, on the fastest context", () => {
    painting.processor = false;
    const shown = document.createElement("canvas");
    const frames: { band: unknown; held: boolean }[] = [];
    const stop = runFrameLoop(shown, ({ ctx, band, held }) => {
      frames.push({ band, held });
      ctx.fillRect(0, 0, 1280, 800);
    });
    for (let i = 0; i < BANDS * 2; i++) {
      calls = [];
      runFrame(4000 + i * 16);
      // Everything is drawn on the page's own canvas, cleared whole first.
      expect(calls.every((c) => c.canvas === shown)).toBe(true);
      expect(calls.map((c) => [c.name, ...c.args])).toEqual([
        ["clearRect", 0, 0, 1280, 800],
        ["fillRect", 0, 0, 1280, 800],
      ]);
    }
    stop();
    expect(frames).toEqual(Array.from({ length: BANDS * 2 }, () => ({ band: WHOLE, held: false })));
    expect(contextOptions).toEqual([undefined]);
  });

  it("painting on the processor draws on unaccelerated canvases, its motions held", () => {
    const frames: boolean[] = [];
    const stop = runFrameLoop(document.createElement("canvas"), ({ held }) => void frames.push(held));
    runFrame(5000);
    stop();
    expect(frames).toEqual([true]);
    expect(contextOptions).toEqual([{ willReadFrequently: true }, { willReadFrequently: true }]);
  });

  // A page animation as `document.getAnimations()` lists it, over a box of `width` x `height`.
  const animation = (playState: AnimationPlayState, endTime: number, width = 0, height = 0) =>
    ({
      playState,
      effect: {
        getComputedTiming: () => ({ endTime }),
        target: { getBoundingClientRect: () => ({ width, height }) },
      },
    }) as unknown as Animation;

  // Runs `frames` frames 20 ms apart with `animations` listed, and records for each frame whether
  // the page's canvas changed, and each scene's step and band and each call of `onYield`.
  function runWith(animations: Animation[], frames: number, at: number) {
    const getAnimations = vi.fn(() => animations);
    Object.defineProperty(document, "getAnimations", { value: getAnimations, configurable: true });
    try {
      const shown = document.createElement("canvas");
      const scenes: { timeMs: number; step: number; band: { top: number; bottom: number } }[] = [];
      const yielded: number[] = [];
      const stop = runFrameLoop(
        shown,
        ({ timeMs, step, band }) => void scenes.push({ timeMs, step, band }),
        undefined,
        (timeMs) => void yielded.push(timeMs),
      );
      const changed: boolean[] = [];
      for (let i = 0; i < frames; i++) {
        calls = [];
        runFrame(at + i * 20);
        changed.push(calls.some((c) => c.canvas === shown && c.name === "drawImage"));
      }
      stop();
      return { changed, scenes, yielded, getAnimations };
    } finally {
      Reflect.deleteProperty(document, "getAnimations");
    }
  }

  it.each([
    { name: "no page animation", processor: true, animations: [], alternate: false },
    {
      name: "a small finite page animation running",
      processor: true,
      animations: [animation("running", 300, 120, 40)],
      alternate: true,
    },
    {
      name: "a large one that lasts long",
      processor: true,
      animations: [animation("running", 5000, 1280, 800)],
      alternate: true,
    },
    {
      name: "one without an element",
      processor: true,
      animations: [{ playState: "running", effect: { getComputedTiming: () => ({ endTime: 300 }) } } as Animation],
      alternate: true,
    },
    {
      name: "only endless or stopped ones",
      processor: true,
      animations: [
        animation("running", Number.POSITIVE_INFINITY, 1280, 800),
        animation("finished", 300, 1280, 800),
        animation("paused", 300, 1280, 800),
      ],
      alternate: false,
    },
    {
      name: "a GPU, a finite one running",
      processor: false,
      animations: [animation("running", 300, 120, 40)],
      alternate: false,
    },
  ])(
    "with $name the page's canvas changes on alternate frames: $alternate; the scene moves on those frames",
    ({ processor, animations, alternate }) => {
      painting.processor = processor;
      const frames = BANDS * 2;
      const { changed, scenes, yielded, getAnimations } = runWith(animations, frames, 6000);
      if (!processor) {
        expect(scenes).toHaveLength(frames);
        expect(scenes.every((scene) => scene.band === WHOLE)).toBe(true);
        expect(getAnimations).not.toHaveBeenCalled();
        return;
      }
      expect(yielded).toEqual([]);
      // Alternate frames change it (which of them comes from the frames before), or every frame.
      expect(changed.filter(Boolean)).toHaveLength(alternate ? BANDS : frames);
      if (alternate) for (let i = 1; i < frames; i++) expect(changed[i]).not.toBe(changed[i - 1]);
      // The scene moves on the frames that show it, by the time since it last moved.
      expect(scenes).toHaveLength(changed.filter(Boolean).length);
      scenes.forEach((scene, i) => {
        expect(scene.step).toBeCloseTo(i === 0 ? 0 : (scene.timeMs - scenes[i - 1]!.timeMs) / 1000);
      });
      // The frames that show it go through every band in turn.
      const tops = scenes.map((scene) => scene.band.top);
      expect(tops.slice(0, BANDS).sort((a, b) => a - b)).toEqual([0, 267, 533]);
    },
  );

  it("while a large motion of the page runs, the scene waits, nothing changes, and it goes on afterwards", () => {
    // A view 1152 x 456 coming in over 350 ms: more than a quarter of the 1280 x 800 window.
    const view = animation("running", 350, 1152, 456);
    const animations = [view];
    const getAnimations = vi.fn(() => animations);
    Object.defineProperty(document, "getAnimations", { value: getAnimations, configurable: true });
    try {
      const shown = document.createElement("canvas");
      const scenes: { timeMs: number; step: number }[] = [];
      const yielded: number[] = [];
      const stop = runFrameLoop(
        shown,
        ({ timeMs, step }) => void scenes.push({ timeMs, step }),
        undefined,
        (timeMs) => void yielded.push(timeMs),
      );
      const changed: boolean[] = [];
      const frame = (timeMs: number) => {
        calls = [];
        runFrame(timeMs);
        changed.push(calls.some((c) => c.canvas === shown));
      };
      frame(7000);
      frame(7020);
      frame(7040);
      animations.length = 0;
      frame(7060);
      frame(7080);
      stop();
      // Given to the view, three frames change nothing and only the countdown's step runs.
      expect(changed).toEqual([false, false, false, true, true]);
      expect(yielded).toEqual([7000, 7020, 7040]);
      // Afterwards the scene goes on from where it waited: one frame's step, not the view's time.
      expect(scenes).toEqual([
        { timeMs: 7060, step: 0.02 },
        { timeMs: 7080, step: 0.02 },
      ]);
    } finally {
      Reflect.deleteProperty(document, "getAnimations");
    }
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
