import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Pictures whose decode() ends when the test says so; `fails` lists the sources that cannot be had.
class FakeImage {
  static made: FakeImage[] = [];
  static fails = new Set<string>();
  static decodes = new Map<string, () => void>();
  src = "";
  constructor() {
    FakeImage.made.push(this);
  }
  decode(): Promise<void> {
    if (FakeImage.fails.has(this.src)) return Promise.reject(new Error("missing"));
    return new Promise<void>((done) => FakeImage.decodes.set(this.src, done));
  }
}

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

// The page's frames come only when a test shows them: a frame that came on its own timer while the
// test settled would swap the pictures for the canvas before the test looked at them.
let frames: FrameRequestCallback[] = [];

// Shows frames, settling after each, until `shown` has resolved.
async function showFramesUntil(shown: Promise<void>) {
  let done = false;
  void shown.then(() => {
    done = true;
  });
  for (let i = 0; i < 10 && !done; i++) {
    const waiting = frames;
    frames = [];
    for (const callback of waiting) callback(performance.now());
    await settle();
  }
  expect(done).toBe(true);
}

describe("Background", () => {
  let container: HTMLDivElement;
  let drawn: unknown[];
  beforeEach(() => {
    drawn = [];
    const gradient = { addColorStop: () => {} };
    const context = {
      scale: () => {},
      clearRect: () => {},
      fillRect: () => {},
      createLinearGradient: () => gradient,
      drawImage: (image: unknown) => drawn.push(image),
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
      () => context as unknown as CanvasRenderingContext2D,
    );
    vi.resetModules();
    FakeImage.made = [];
    FakeImage.fails = new Set();
    FakeImage.decodes = new Map();
    vi.stubGlobal("Image", FakeImage);
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    // The shown elements' own decode(): their source is decoded already.
    vi.spyOn(HTMLImageElement.prototype, "decode").mockResolvedValue(undefined);
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    render(null, container);
    container.remove();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const art = () => container.querySelector<HTMLElement>("[data-window-background]")!;
  const shown = () => [...art().querySelectorAll("img")].map((image) => image.getAttribute("src"));
  const box = (image: HTMLElement) =>
    ["left", "top", "width", "height"].map((side) => Number.parseFloat(image.style.getPropertyValue(side)));

  it("asks for both pictures before the first render, shows them from it, marks them painted once decoded and then paints them into one canvas", async () => {
    const { Background, backgroundSettled, backgroundShown, preloadBackground } = await import("./Background");
    const { windowBackgroundSources } = await import("./backgroundArt");
    let settled = false;
    void backgroundSettled().then(() => (settled = true));
    preloadBackground();
    const sources = windowBackgroundSources(1280, 800);
    expect(FakeImage.made.map((i) => i.src)).toEqual([sources.picture, sources.character]);

    await act(() => render(<Background width={1280} height={800} />, container));
    // The engine paints each once it is decoded, asked for once each; nothing is marked yet.
    expect(shown()).toEqual([sources.picture, sources.character]);
    expect([...art().querySelectorAll("img")].map((i) => i.getAttribute("decoding"))).toEqual(["async", "async"]);
    expect(FakeImage.made).toHaveLength(2);
    // The picture covers the window, centred; the character at the lower left (as a 1024 by 1536 one).
    const [picture, character] = [...art().querySelectorAll("img")];
    const close = (got: number[], want: number[]) => {
      for (const [i, g] of got.entries()) expect(g).toBeCloseTo(want[i] ?? 0, 3);
    };
    close(box(picture!), [0, -80 / 3, 1280, 2560 / 3]);
    close(box(character!), [-102.4, 480, 394.6666, 592]);
    // The two shades between them: the top one fading down, the bottom one solid at the bottom.
    const shades = [...art().querySelectorAll<HTMLElement>("div")].map((d) => d.style.backgroundImage);
    const probe = document.createElement("div");
    const css = (gradient: string) => {
      probe.style.backgroundImage = gradient;
      return probe.style.backgroundImage;
    };
    expect(shades).toEqual([
      css("linear-gradient(to bottom, rgba(10, 11, 15, 0.5), rgba(10, 11, 15, 0))"),
      css("linear-gradient(to top, rgba(10, 11, 15, 1), rgba(10, 11, 15, 0.4))"),
    ]);

    FakeImage.decodes.get(sources.picture)?.();
    await settle();
    expect(art().hasAttribute("data-painted")).toBe(false);
    expect(settled).toBe(false);
    FakeImage.decodes.get(sources.character)?.();
    await settle();
    expect(art().hasAttribute("data-painted")).toBe(true);
    expect(settled).toBe(true);
    expect(drawn).toEqual([]);

    // Once that frame is shown, one canvas holds them instead.
    await showFramesUntil(backgroundShown());
    await settle();
    expect(shown()).toEqual([]);
    expect(art().querySelectorAll("canvas")).toHaveLength(1);
    expect(drawn).toEqual(FakeImage.made);
    expect(art().hasAttribute("data-painted")).toBe(true);
  });

  it.each([
    { missing: "character", left: ["picture"] },
    { missing: "picture", left: [] },
  ] as const)("settles unmarked without the $missing, showing $left", async ({ missing, left }) => {
    const { Background, backgroundSettled, backgroundShown, preloadBackground } = await import("./Background");
    const { windowBackgroundSources } = await import("./backgroundArt");
    const sources = windowBackgroundSources(800, 600);
    FakeImage.fails.add(sources[missing]);
    preloadBackground();
    await act(() => render(<Background width={800} height={600} />, container));
    for (const decoded of FakeImage.decodes.values()) decoded();
    await backgroundSettled();
    await settle();
    expect(shown()).toEqual(left.map((name) => sources[name]));
    expect(art().querySelectorAll("div")).toHaveLength(left.length ? 2 : 0);
    expect(art().hasAttribute("data-painted")).toBe(false);
    // The canvas then holds what there is.
    await showFramesUntil(backgroundShown());
    await settle();
    expect(drawn).toEqual(left.length ? [FakeImage.made[0]] : []);
    expect(art().querySelectorAll("canvas")).toHaveLength(left.length);
  });

  it("keeps the pictures shown until larger ones for a grown window are decoded", async () => {
    const { Background, backgroundShown } = await import("./Background");
    const { windowBackgroundSources } = await import("./backgroundArt");
    const small = windowBackgroundSources(800, 600);
    const large = windowBackgroundSources(4000, 3000);
    expect(large).not.toEqual(small);
    await act(() => render(<Background width={800} height={600} />, container));
    for (const decoded of FakeImage.decodes.values()) decoded();
    await showFramesUntil(backgroundShown());
    await settle();
    const painted = () => drawn.slice(-2).map((image) => (image as FakeImage).src);
    expect(painted()).toEqual([small.picture, small.character]);
    await act(() => render(<Background width={4000} height={3000} />, container));
    await settle();
    expect(painted()).toEqual([small.picture, small.character]);
    FakeImage.decodes.get(large.picture)?.();
    FakeImage.decodes.get(large.character)?.();
    await settle();
    expect(painted()).toEqual([large.picture, large.character]);
  });
});
