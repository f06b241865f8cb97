// Whether the page's own animations are moving a part of the page, read from
// `document.getAnimations()` and never held. A motion is large when it is short (at most
// LARGE_MOTION_MS) and its box covers at least LARGE_MOTION_SHARE of the window when first seen:
// a view coming in or leaving, the welcome's card. A button's fade or a progress bar is small.
// Endless animations (a spinner) and stopped ones do not move anything here.

export type PageMotion = "still" | "small" | "large";

export const LARGE_MOTION_MS = 1000;
export const LARGE_MOTION_SHARE = 0.25;

// Each animation's size, decided once: its box only moves while it runs.
const largeness = new WeakMap<Animation, boolean>();

export function pageMotion(): PageMotion {
  if (typeof document.getAnimations !== "function") return "still";
  let motion: PageMotion = "still";
  for (const animation of document.getAnimations()) {
    if (animation.playState !== "running") continue;
    const end = animation.effect?.getComputedTiming().endTime;
    if (typeof end !== "number" || !Number.isFinite(end)) continue;
    if (isLarge(animation, end)) return "large";
    motion = "small";
  }
  return motion;
}

function isLarge(animation: Animation, endMs: number): boolean {
  let large = largeness.get(animation);
  if (large === undefined) {
    const target = (animation.effect as KeyframeEffect | null)?.target;
    const box = target?.getBoundingClientRect();
    const windowArea = window.innerWidth * window.innerHeight;
    large = endMs <= LARGE_MOTION_MS && box !== undefined && box.width * box.height >= windowArea * LARGE_MOTION_SHARE;
    largeness.set(animation, large);
  }
  return large;
}
