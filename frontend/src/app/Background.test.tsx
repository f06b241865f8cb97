import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Pictures that load when the test says so; `fails` lists the sources that cannot be had.
class FakeImage {
  static made: FakeImage[] = [];
  static fails = new Set<string>();
  static loads: Array<() => void> = [];
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 100;
  naturalHeight = 100;
  source = "";
  constructor() {
    FakeImage.made.push(this);
  }
  set src(value: string) {
    this.source = value;
    if (FakeImage.fails.has(value)) queueMicrotask(() => this.onerror?.());
    else FakeImage.loads.push(() => this.onload?.());
  }
}

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

describe("Background", () => {
  let container: HTMLDivElement;
  let drawn: unknown[];
  beforeEach(() => {
    vi.resetModules();
    FakeImage.made = [];
    FakeImage.fails = new Set();
    FakeImage.loads = [];
    drawn = [];
    vi.stubGlobal("Image", FakeImage);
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
    container = document.createElement("div");
    document.body.append(container);
  });
  afterEach(() => {
    render(null, container);
    container.remove();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("asks for both pictures before the first render and paints them once, when both are in", async () => {
    const { Background, backgroundSettled, preloadBackground } = await import("./Background");
    const { windowBackgroundSources } = await import("./backgroundArt");
    let settled = false;
    void backgroundSettled().then(() => (settled = true));
    preloadBackground();
    const sources = windowBackgroundSources(800, 600);
    expect(FakeImage.made.map((i) => i.source)).toEqual([sources.picture, sources.character]);

    await act(() => render(<Background width={800} height={600} />, container));
    await settle();
    const canvas = container.querySelector<HTMLCanvasElement>("[data-window-background]")!;
    // Asked for once each, not in yet: nothing is drawn.
    expect(drawn).toEqual([]);
    expect(FakeImage.made).toHaveLength(2);

    // The canvas is painted once, with both pictures.
    expect(FakeImage.loads).toHaveLength(2);
    FakeImage.loads[0]?.();
    await settle();
    expect(drawn).toEqual([]);
    FakeImage.loads[1]?.();
    await settle();
    expect(drawn).toEqual(FakeImage.made);
    expect(canvas.hasAttribute("data-painted")).toBe(true);
    expect(settled).toBe(true);
  });

  it("settles without the painted mark when a picture cannot be had", async () => {
    const { Background, backgroundSettled, preloadBackground } = await import("./Background");
    const { windowBackgroundSources } = await import("./backgroundArt");
    FakeImage.fails.add(windowBackgroundSources(800, 600).character);
    preloadBackground();
    await act(() => render(<Background width={800} height={600} />, container));
    for (const load of FakeImage.loads) load();
    await backgroundSettled();
    await settle();
    const canvas = container.querySelector<HTMLCanvasElement>("[data-window-background]")!;
    expect(drawn).toEqual([FakeImage.made[0]]);
    expect(canvas.hasAttribute("data-painted")).toBe(false);
  });
});
