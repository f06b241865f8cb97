import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubAnimationFrames } from "./animationFrameStub";
import { frameNumber, reachesRows, windowBand } from "./frameLoop";
import { GLOW_CYCLE_MS, GLOW_MARGIN_PX } from "./lettering";
import { FIRST_LINE } from "./newyear/Greetings";
import { PenWriting } from "./PenWriting";

const painting = vi.hoisted(() => ({ processor: true }));
vi.mock("../window/painting", () => ({ paintsOnProcessor: () => painting.processor }));

let container: HTMLDivElement;
let runFrame: (timeMs: number) => void;
let strokes: { canvas: HTMLCanvasElement; x: number; y: number }[] = [];
let fills: { canvas: HTMLCanvasElement; colours: string[] }[] = [];

// A 2D context that records where each path it strokes goes to, on which canvas.
function recordingContext(canvas: HTMLCanvasElement) {
  let ends: { x: number; y: number }[] = [];
  const ctx: Record<string, unknown> = {
    canvas,
    measureText: () => ({ width: 100 }),
    createLinearGradient: () => {
      const colours: string[] = [];
      fills.push({ canvas, colours });
      return { addColorStop: (_at: number, colour: string) => void colours.push(colour) };
    },
    fillText: () => {
      if (typeof ctx.fillStyle === "string") fills.push({ canvas, colours: [ctx.shadowColor as string] });
    },
    beginPath: () => {
      ends = [];
    },
    lineTo: (x: number, y: number) => void ends.push({ x, y }),
    stroke: () => {
      for (const end of ends) strokes.push({ canvas, ...end });
    },
  };
  return new Proxy(ctx, { get: (target, key: string) => (key in target ? target[key] : () => {}) });
}

beforeEach(() => {
  painting.processor = true;
  container = document.createElement("div");
  document.body.appendChild(container);
  runFrame = stubAnimationFrames();
  Object.assign(window, { innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1 });
  strokes = [];
  fills = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    return recordingContext(this) as unknown as CanvasRenderingContext2D;
  } as never);
});

afterEach(() => {
  render(null, container);
  container.remove();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete document.documentElement.dataset.theme;
});

// The writing's first line at the top of the window, rows 80 to 245; returns what the lettering
// canvas shows: the ends of the strokes drawn over it, each time it is drawn.
function writeFirstLine(done: () => void): () => string {
  vi.spyOn(HTMLCanvasElement.prototype, "getBoundingClientRect").mockReturnValue(
    DOMRect.fromRect({ x: 190, y: 80, width: 900, height: 165 }),
  );
  act(() => render(<PenWriting line={FIRST_LINE} reduced={false} style={{ top: "80px" }} onDone={done} />, container));
  const lettering = container.querySelector<HTMLCanvasElement>("[data-pen-lettering]")!;
  Object.defineProperties(lettering, { clientWidth: { value: 900 }, clientHeight: { value: 165 } });
  return () => JSON.stringify(strokes.filter((s) => s.canvas === lettering).slice(-FIRST_LINE.strokes));
}

describe("pen writing", () => {
  it("with a GPU moves its strokes on every frame while the pen writes", () => {
    painting.processor = false;
    const offsets = writeFirstLine(() => {});
    runFrame(1000);
    let before = offsets();
    const moved: boolean[] = [];
    for (let t = 1016; t <= 1000 + FIRST_LINE.timing.totalMs / 2; t += 16) {
      act(() => runFrame(t));
      const now = offsets();
      moved.push(now !== before);
      before = now;
    }
    // All but the frames of the pen's lifts between strokes.
    expect(moved.filter(Boolean).length).toBeGreaterThan(moved.length * 0.8);
  });

  it("painting on the processor moves its strokes only on a frame whose band reaches the writing, and ends when its strokes are done", () => {
    const done = vi.fn();
    const offsets = writeFirstLine(done);
    runFrame(1000);
    let before = offsets();
    const moved: boolean[] = [];
    const reaches: boolean[] = [];
    for (let t = 1016; t <= 1000 + FIRST_LINE.timing.totalMs + 600; t += 16) {
      act(() => runFrame(t));
      const now = offsets();
      moved.push(now !== before);
      reaches.push(reachesRows(80, 245, windowBand(frameNumber(t))));
      before = now;
    }
    expect(moved.some(Boolean)).toBe(true);
    moved.forEach((m, i) => {
      if (m) expect(reaches[i]).toBe(true);
    });
    expect(done).toHaveBeenCalledOnce();
    // Written, the glow pulses in steps, each set on a frame whose band reaches the glow.
    const glow = container.querySelector<HTMLElement>(".pen-glow");
    expect(glow).not.toBeNull();
    const end = 1000 + FIRST_LINE.timing.totalMs + 600;
    const opacities = new Set<string>();
    let opacity = glow!.style.opacity;
    for (let t = end + 16; t <= end + GLOW_CYCLE_MS; t += 16) {
      act(() => runFrame(t));
      if (glow!.style.opacity !== opacity) {
        opacity = glow!.style.opacity;
        opacities.add(opacity);
        expect(reachesRows(80 - GLOW_MARGIN_PX, 245 + GLOW_MARGIN_PX, windowBand(frameNumber(t)))).toBe(true);
      }
    }
    expect(opacities.size).toBeGreaterThan(10);
  });

  it.each([
    { theme: "dark", gold: ["#FFE9A8", "#FFFDF0", "#F6C453"], glow: "#FFD36B" },
    { theme: "oled", gold: ["#FFE9A8", "#FFFDF0", "#F6C453"], glow: "#FFD36B" },
    { theme: "light", gold: ["#9A6700", "#B07D12", "#8A5A06"], glow: "rgba(255, 211, 107, 0.35)" },
  ])("in the $theme theme letters in its gold, and again when the theme changes", async ({ theme, gold, glow }) => {
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(900);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(165);
    document.documentElement.dataset.theme = theme === "light" ? "dark" : "light";
    act(() => render(<PenWriting line={FIRST_LINE} reduced={true} style={{ top: "80px" }} />, container));
    await act(async () => {
      document.documentElement.dataset.theme = theme;
    });
    const lettering = container.querySelector("[data-pen-lettering]");
    const halo = container.querySelector("[data-pen-glow]");
    expect(fills.filter((f) => f.canvas === lettering).at(-1)?.colours).toEqual(gold);
    expect(fills.filter((f) => f.canvas === halo).at(-1)?.colours).toEqual([glow]);
  });
});
