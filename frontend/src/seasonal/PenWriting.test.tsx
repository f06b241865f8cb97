import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubAnimationFrames } from "./animationFrameStub";
import { frameNumber, reachesRows, windowBand } from "./frameLoop";
import { GLOW_CYCLE_MS, GLOW_MARGIN_PX } from "./lettering";
import { FIRST_LINE } from "./newyear/Greetings";
import { PenWriting } from "./PenWriting";

let container: HTMLDivElement;
let runFrame: (timeMs: number) => void;

beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  runFrame = stubAnimationFrames();
  Object.assign(window, { innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1 });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});

afterEach(() => {
  render(null, container);
  container.remove();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("pen writing", () => {
  it("moves its strokes only on a frame whose band reaches the writing, and ends when its strokes are done", () => {
    // The first line's box at the top of the window: rows 80 to 245.
    vi.spyOn(HTMLCanvasElement.prototype, "getBoundingClientRect").mockReturnValue(
      DOMRect.fromRect({ x: 190, y: 80, width: 900, height: 165 }),
    );
    const done = vi.fn();
    act(() =>
      render(<PenWriting line={FIRST_LINE} reduced={false} style={{ top: "80px" }} onDone={done} />, container),
    );
    const offsets = () =>
      [...container.querySelectorAll("[data-pen-stroke]")].map((p) => p.getAttribute("stroke-dashoffset")).join();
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
});
