// The layers' one curve for their slow to-and-fro motions (the nativity star's pulse, the
// countdown's sway, the skyline's lit windows, the writing's glow, the page's pulsing dots): from
// 0 to 1 over the first half of a cycle and back over the second, eased as CSS's
// cubic-bezier(x1, 0, x2, 1). Held in `steps` even steps per cycle when the frame loop draws its
// lighter mode (frameLoop.ts); with none it moves on every frame.
import { cubicEase } from "../components/easing";

export type Ease = readonly [x1: number, x2: number];
export const EASE_IN_OUT: Ease = [0.42, 0.58];
export const EASE_OUT: Ease = [0, 0.58];

// Where `timeMs` lies in a cycle of `cycleMs`, as a fraction in [0, 1), for times before zero too.
export function cyclePhase(timeMs: number, cycleMs: number): number {
  return (((timeMs % cycleMs) + cycleMs) % cycleMs) / cycleMs;
}

// The ease at progress t in [0, 1].
export function eased(ease: Ease, t: number): number {
  return cubicEase(ease[0], ease[1], Math.min(1, Math.max(0, t)));
}

// The curve at a time: 0 at the cycle's start, 1 at its middle. Held, a step's start (such as
// 7000 / 48 ms) counts as that step whatever the rounding, and each step holds its start's value.
export function swing(timeMs: number, cycleMs: number, steps: number, ease: Ease = EASE_IN_OUT): number {
  const phase = cyclePhase(timeMs, cycleMs);
  const t = steps > 0 ? Math.min(steps - 1, Math.floor(phase * steps + 1e-9)) / steps : phase;
  return eased(ease, t <= 0.5 ? t * 2 : (1 - t) * 2);
}

// A value rounded to `places` decimals, with no negative zero.
export function rounded(value: number, places = 3): number {
  const scale = 10 ** places;
  return Math.round(value * scale) / scale || 0;
}
