import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { preloadBackground } from "../app/Background";
import { connectTransport } from "../bridge";
import { FakeTransport } from "../bridge/fakeTransport";
import { useLauncherStore } from "../stores/launcherStore";
import { launcherState } from "../stores/testFixtures";
import { CHIME_TONES, playOnboardingChime } from "./chime";
import { ENTRANCE_MS, Onboarding } from "./Onboarding";

async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}

describe("Onboarding", () => {
  let container: HTMLDivElement;
  let fake: FakeTransport;
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
    fake = new FakeTransport().answer("update_launcher_state", null);
    connectTransport(fake);
    useLauncherStore.setState({ state: launcherState(), profiles: [] });
  });
  afterEach(() => {
    render(null, container);
    container.remove();
  });

  const next = async () => {
    await act(() => container.querySelector<HTMLButtonElement>("[data-onboarding-next]")!.click());
    await settle();
  };
  const step = () => container.querySelector("[data-onboarding]")?.getAttribute("data-step");

  it("walks language, profiles and ready, writing the language at once", async () => {
    const complete = vi.fn();
    await act(() => render(<Onboarding onComplete={complete} reduced />, container));
    expect(container.querySelectorAll("[data-language]")).toHaveLength(10);
    expect(container.querySelector("[data-language=ENGLISH]")?.getAttribute("aria-pressed")).toBe("true");
    await act(() => container.querySelector<HTMLButtonElement>("[data-language=SPANISH]")!.click());
    await settle();
    expect(fake.calls[0]).toEqual({
      command: "update_launcher_state",
      args: { newState: launcherState({ language: "SPANISH" }) },
    });

    await next();
    expect(step()).toBe("1");
    expect(container.querySelector("[data-profile-selector]")).not.toBeNull();
    // Continue is offered without a profile too.
    await next();
    expect(step()).toBe("2");
    expect(complete).not.toHaveBeenCalled();
    await next();
    expect(complete).toHaveBeenCalledTimes(1);
  });

  it("starts the chime only once the pictures are decoded, the background settled and the entrance ended", async () => {
    vi.useFakeTimers();
    const played = vi.fn();
    const Audio = vi.fn(function (this: unknown) {
      played();
      throw new Error("no sink");
    });
    vi.stubGlobal("AudioContext", Audio);
    vi.spyOn(console, "error").mockImplementation(() => {});
    let decoded = () => {};
    const pending = new Promise<void>((done) => (decoded = done));
    const engineDecode = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "decode");
    Object.defineProperty(HTMLImageElement.prototype, "decode", { configurable: true, value: () => pending });
    // The window's pictures are not to be had: the background settles on its plain colour.
    const unreachable: Array<() => void> = [];
    vi.stubGlobal(
      "Image",
      class {
        src = "";
        decode() {
          return new Promise<void>((_, fail) => unreachable.push(() => fail(new Error("unreachable"))));
        }
      },
    );
    try {
      preloadBackground();
      await act(() => render(<Onboarding onComplete={() => {}} reduced={false} />, container));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ENTRANCE_MS + 100);
      });
      decoded();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      });
      expect(played).not.toHaveBeenCalled();
      for (const fail of unreachable) fail();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      });
      expect(played).toHaveBeenCalledTimes(1);
    } finally {
      if (engineDecode) Object.defineProperty(HTMLImageElement.prototype, "decode", engineDecode);
      else delete (HTMLImageElement.prototype as { decode?: unknown }).decode;
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });

  it("shows the flags as small pictures, not as SVG documents", async () => {
    await act(() => render(<Onboarding onComplete={() => {}} reduced />, container));
    const flags = [...container.querySelectorAll<HTMLImageElement>("[data-language] img")].map((i) => i.src);
    expect(flags).toHaveLength(10);
    expect(flags.filter((src) => /\.svg\b|image\/svg/.test(src))).toEqual([]);
  });
});

describe("playOnboardingChime", () => {
  it("plays five tones with their peaks and stops each after 6 s", () => {
    const ramps: [number, number][] = [];
    const stops: number[] = [];
    const node = () => ({ connect: (next: unknown) => next });
    class FakeAudio {
      currentTime = 10;
      destination = {};
      createOscillator() {
        return {
          ...node(),
          type: "",
          frequency: { setValueAtTime() {} },
          start() {},
          stop: (at: number) => stops.push(at),
        };
      }
      createGain() {
        return {
          ...node(),
          gain: {
            setValueAtTime() {},
            linearRampToValueAtTime: (v: number, at: number) => ramps.push([v, at]),
            setTargetAtTime() {},
          },
        };
      }
      resume() {
        return Promise.resolve();
      }
    }
    playOnboardingChime(FakeAudio as unknown as new () => AudioContext);
    expect(ramps).toEqual(CHIME_TONES.map((tone) => [tone.peak, 10 + tone.start + 1]));
    expect(ramps.map(([peak]) => peak)).toEqual([0.08, 0.064, 0.056, 0.048, 0.032].map((p) => expect.closeTo(p, 10)));
    expect(stops).toEqual(CHIME_TONES.map((tone) => 10 + tone.start + 6));
  });

  it("closes its audio context when the last tone has ended", () => {
    const ended: (() => void)[] = [];
    let closed = 0;
    class FakeAudio {
      currentTime = 0;
      destination = {};
      createOscillator() {
        const oscillator = {
          connect: (next: unknown) => next,
          type: "",
          frequency: { setValueAtTime() {} },
          start() {},
          stop() {},
          set onended(handler: () => void) {
            ended.push(handler);
          },
        };
        return oscillator;
      }
      createGain() {
        return {
          connect: (next: unknown) => next,
          gain: { setValueAtTime() {}, linearRampToValueAtTime() {}, setTargetAtTime() {} },
        };
      }
      resume() {
        return Promise.resolve();
      }
      close() {
        closed += 1;
        return Promise.resolve();
      }
    }
    playOnboardingChime(FakeAudio as unknown as new () => AudioContext);
    expect(ended).toHaveLength(1);
    expect(closed).toBe(0);
    ended[0]?.();
    expect(closed).toBe(1);
  });

  it("fails quietly without an audio sink", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    class NoSink {
      constructor() {
        throw new Error("no audio output");
      }
    }
    expect(() => playOnboardingChime(NoSink as unknown as new () => AudioContext)).not.toThrow();
    expect(logged).toHaveBeenCalledWith("Audio play failed:", expect.any(Error));
    expect(() => playOnboardingChime(undefined)).not.toThrow();
  });
});
