import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setClock } from "./clock";
import { SeasonalLayers } from "./SeasonalLayers";

let container: HTMLDivElement;

beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  // The page's canvas is not drawn here; the layers only mount.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  Object.assign(window, { innerWidth: 1280, innerHeight: 800 });
});

afterEach(() => {
  render(null, container);
  container.remove();
  setClock(null);
  vi.restoreAllMocks();
});

function shown() {
  return {
    layers: [...container.querySelectorAll("[data-seasonal-layer]")].map((e) => e.getAttribute("data-seasonal-layer")),
    canvases: [...container.querySelectorAll("[data-seasonal-canvas]")].map((e) =>
      e.getAttribute("data-seasonal-canvas"),
    ),
    writing: container.querySelector(".pen-writing") !== null,
    countdown: container.querySelector("[data-countdown]")?.getAttribute("data-countdown") ?? null,
    greetings: container.querySelector("[data-greetings]") !== null,
  };
}

describe("seasonal layers", () => {
  it.each([
    { at: "2026-12-24T20:00:00", privileged: false, layers: ["christmas"], canvases: ["snow"], writing: true },
    { at: "2026-12-30T20:00:00", privileged: true, layers: ["christmas"], canvases: ["snow"], writing: false },
    { at: "2026-12-31T23:59:50", privileged: true, layers: ["new-year"], canvases: ["fireworks"], writing: false },
    { at: "2027-01-01T12:00:00", privileged: false, layers: ["new-year"], canvases: ["fireworks"], writing: true },
    { at: "2027-01-02T12:00:00", privileged: true, layers: ["vip"], canvases: ["stars"], writing: false },
    { at: "2027-01-02T12:00:00", privileged: false, layers: [], canvases: [], writing: false },
  ])("at $at (privileged $privileged) shows $layers", ({ at, privileged, layers, canvases, writing }) => {
    setClock(at);
    act(() => render(<SeasonalLayers visualEffects reduced={false} privileged={privileged} />, container));
    const now = shown();
    expect(now.layers).toEqual(layers);
    expect(now.canvases).toEqual(canvases);
    expect(now.writing).toBe(writing);
    for (const layer of container.querySelectorAll("[data-seasonal-layer]")) {
      expect(layer.hasAttribute("data-snow-ignore")).toBe(true);
      expect(layer.getAttribute("aria-hidden")).toBe("true");
    }
  });

  it("mounts no layer while visual effects are off", () => {
    for (const at of ["2026-12-24T20:00:00", "2026-12-31T23:00:00", "2027-03-02T12:00:00"]) {
      setClock(at);
      act(() => render(<SeasonalLayers visualEffects={false} reduced={false} privileged />, container));
      expect(container.innerHTML).toBe("");
    }
  });

  it("shows the countdown on 31 December, the greetings on 1 January, neither in a small window", () => {
    setClock("2026-12-31T23:59:50");
    act(() => render(<SeasonalLayers visualEffects reduced={false} privileged={false} />, container));
    expect(shown().countdown).toBe("counter");
    expect(container.querySelector("[data-countdown]")?.textContent).toMatch(/^00Días:00Horas:00Min:(10|09)Seg$/);
    setClock("2027-01-01T12:00:00");
    act(() => render(<SeasonalLayers visualEffects reduced privileged={false} />, container));
    expect([shown().countdown, shown().greetings]).toEqual([null, true]);

    render(null, container);
    Object.assign(window, { innerWidth: 1000, innerHeight: 800 });
    for (const at of ["2026-12-24T20:00:00", "2026-12-31T23:59:50", "2027-01-01T12:00:00"]) {
      setClock(at);
      act(() => render(<SeasonalLayers visualEffects reduced={false} privileged={false} />, container));
      expect([shown().writing, shown().countdown, shown().greetings]).toEqual([false, null, false]);
      expect(shown().canvases).toHaveLength(1);
    }
  });

  it("takes a clock set and a window maximized between the first render and the layers' listeners", async () => {
    setClock("2026-12-17T20:00:00");
    Object.assign(window, { innerWidth: 1024, innerHeight: 600 });
    // Outside act the effects, and so the listeners, wait for the next frame.
    render(<SeasonalLayers visualEffects reduced={false} privileged={false} />, container);
    setClock("2026-12-24T20:00:00");
    Object.assign(window, { innerWidth: 1280, innerHeight: 800 });
    window.dispatchEvent(new Event("resize"));
    expect(shown().writing).toBe(false);
    await act(() => new Promise((settled) => setTimeout(settled, 100)));
    expect(shown().writing).toBe(true);
  });

  it("follows the clock from one season into the next", () => {
    setClock("2026-12-30T23:00:00");
    act(() => render(<SeasonalLayers visualEffects reduced={false} privileged />, container));
    expect(shown().layers).toEqual(["christmas"]);
    act(() => setClock("2026-12-31T09:00:00"));
    expect(shown().layers).toEqual(["new-year"]);
    act(() => setClock("2027-01-02T09:00:00"));
    expect(shown().layers).toEqual(["vip"]);
  });

  it("holds the midnight zero phase for 1800 ms from its start, then writes the greetings", () => {
    vi.useFakeTimers({ now: new Date("2026-12-31T23:59:59.000"), toFake: ["setTimeout", "setInterval", "Date"] });
    try {
      act(() => render(<SeasonalLayers visualEffects reduced={false} privileged={false} />, container));
      // Timer by timer, so the clock stops exactly where the zero phase began.
      const start = Date.now();
      while (shown().countdown !== "zero" && Date.now() - start < 2000) {
        act(() => void vi.advanceTimersToNextTimer());
      }
      expect(shown().countdown).toBe("zero");
      act(() => void vi.advanceTimersByTime(1799));
      expect([shown().countdown, shown().greetings]).toEqual(["zero", false]);
      act(() => void vi.advanceTimersByTime(1));
      expect([shown().countdown, shown().greetings]).toEqual([null, true]);
    } finally {
      vi.useRealTimers();
    }
  });
});
