import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { pageMotionTurn, releaseMotions } from "./pageMotions";

// An animation of the engine's as far as the loops use it: its state, time and end.
class FakeAnimation {
  playState: AnimationPlayState = "running";
  currentTime: number | null = 0;
  playbackRate = 1;
  times: number[] = [];
  effect: { target: Element; getComputedTiming: () => { endTime: number } };
  constructor(target: Element, end: number) {
    this.effect = { target, getComputedTiming: () => ({ endTime: end }) };
    let time = 0;
    Object.defineProperty(this, "currentTime", {
      get: () => time,
      set: (value: number) => {
        time = value;
        this.times.push(value);
      },
    });
  }
  pause() {
    this.playState = "paused";
  }
  play() {
    this.playState = "running";
  }
  finish() {
    this.playState = "finished";
  }
  cancel() {
    this.playState = "idle";
  }
}

let animations: FakeAnimation[] = [];
let now = 0;
let frame = 0;

function element(inLayer = false): Element {
  const box = document.createElement("div");
  if (inLayer) {
    const layer = document.createElement("div");
    layer.dataset.seasonalLayer = "christmas";
    layer.append(box);
    document.body.append(layer);
  } else document.body.append(box);
  return box;
}

// Runs `count` frames 16 ms apart; the turns they took (true: the page's animations stepped).
function frames(count: number): boolean[] {
  const turns: boolean[] = [];
  for (let i = 0; i < count; i++) {
    now += 16;
    frame += 1;
    turns.push(pageMotionTurn(frame, now));
  }
  return turns;
}

beforeEach(() => {
  animations = [];
  now = 1000;
  // A gap in the frames' numbers: each case starts on a frame that follows none.
  frame += 10;
  document.documentElement.dataset.backdrop = "none";
  Object.defineProperty(document, "getAnimations", {
    configurable: true,
    // As the engine's: running or paused, of an element in the page.
    value: () =>
      animations.filter((a) => a.playState !== "idle" && a.playState !== "finished" && a.effect.target.isConnected),
  });
  Object.defineProperty(document, "timeline", {
    configurable: true,
    value: {
      get currentTime() {
        return now;
      },
    },
  });
});

afterEach(() => {
  releaseMotions(now);
  Reflect.deleteProperty(document, "getAnimations");
  delete document.documentElement.dataset.backdrop;
  document.body.replaceChildren();
});

describe("page motions under the effect loops", () => {
  it("holds a page animation and steps it on every other frame, to its end", () => {
    expect(frames(3)).toEqual([false, false, false]);
    const motion = new FakeAnimation(element(), 100);
    animations.push(motion);
    const turns = frames(9);
    // Held and stepped from the frame it is first seen, then on every other frame; the band's frames
    // come between.
    expect(turns).toEqual([true, false, true, false, true, false, true, false, true]);
    expect(motion.times).toEqual([0, 32, 64, 96]);
    expect(motion.playState).toBe("finished");
  });

  it("finishes an animation played backwards once its time is back at zero", () => {
    const motion = new FakeAnimation(element(), 100);
    motion.playbackRate = -1;
    motion.currentTime = 40;
    motion.times = [];
    animations.push(motion);
    frames(5);
    expect(motion.times).toEqual([40, 8]);
    expect(motion.playState).toBe("finished");
  });

  it("leaves alone the layers' own animations, endless ones, and every animation where the window has a GPU", () => {
    const own = new FakeAnimation(element(true), 1000);
    animations.push(own);
    expect(frames(4)).toEqual([false, false, false, false]);
    expect(own.playState).toBe("running");

    // Nor one that never ends, such as a spinner's.
    const spinner = new FakeAnimation(element(), Number.POSITIVE_INFINITY);
    animations.push(spinner);
    expect(frames(4)).toEqual([false, false, false, false]);
    expect(spinner.playState).toBe("running");

    delete document.documentElement.dataset.backdrop;
    const view = new FakeAnimation(element(), 1000);
    animations.push(view);
    expect(frames(4)).toEqual([false, false, false, false]);
    expect(view.playState).toBe("running");
    expect(view.times).toEqual([]);
  });

  it("forgets an animation that was cancelled, and lets one whose element left run on its own", () => {
    const cancelled = new FakeAnimation(element(), 1000);
    const removed = new FakeAnimation(element(), 1000);
    animations.push(cancelled, removed);
    frames(2);
    cancelled.cancel();
    removed.effect.target.remove();
    const before = [cancelled.times.length, removed.times.length];
    expect(frames(4)).toEqual([false, false, false, false]);
    expect(removed.playState).toBe("running");
    expect([cancelled.times.length, removed.times.length]).toEqual([before[0], before[1]! + 1]);
  });

  it("lets the held animations run on their own again from the time they have come to", () => {
    const motion = new FakeAnimation(element(), 1000);
    animations.push(motion);
    frames(2);
    now += 50;
    releaseMotions(now);
    expect(motion.playState).toBe("running");
    expect(motion.times.at(-1)).toBe(66);
    // Seen again by a later loop, it is held from where it stands.
    frames(2);
    expect(motion.playState).toBe("paused");
  });
});
