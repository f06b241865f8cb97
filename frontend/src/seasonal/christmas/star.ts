// The nativity star's pulse: opacity 0.75 to 1 and size 0.94 to 1.08 and back every 2.6 s, eased
// in and out, in held steps. The snow's loop sets it on a frame that shows the star's band, so
// its repaint never widens that frame's box.
import { cubicEase } from "../../components/easing";
import { cyclePhase } from "../easing";

export const STAR_CYCLE_MS = 2600;
export const STAR_STEPS = 32;

// CSS's ease-in-out, cubic-bezier(0.42, 0, 0.58, 1), at progress t in [0, 1].
export function easeInOut(t: number): number {
  return cubicEase(0.42, 0.58, t);
}

// The step of the pulse at a time, and the look it holds.
export function starPulse(timeMs: number): { step: number; opacity: number; scale: number } {
  const phase = cyclePhase(timeMs, STAR_CYCLE_MS);
  const step = Math.min(STAR_STEPS - 1, Math.floor(phase * STAR_STEPS));
  const t = step / STAR_STEPS;
  const eased = easeInOut(t <= 0.5 ? t * 2 : (1 - t) * 2);
  return { step, opacity: 0.75 + 0.25 * eased, scale: 0.94 + 0.14 * eased };
}
