// The nativity star's pulse: opacity 0.75 to 1 and size 0.94 to 1.08 and back every 2.6 s, eased
// in and out (the one curve, ../curve.ts); held in STAR_STEPS steps when the loop draws lighter.
import { rounded, swing } from "../curve";

export const STAR_CYCLE_MS = 2600;
export const STAR_STEPS = 32;

// The look of the pulse at a time, in `steps` held steps (none: as it moves).
export function starPulse(timeMs: number, steps: number): { opacity: number; scale: number } {
  const eased = swing(timeMs, STAR_CYCLE_MS, steps);
  return { opacity: rounded(0.75 + 0.25 * eased), scale: rounded(0.94 + 0.14 * eased, 4) };
}
