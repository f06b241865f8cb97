// The page's pulsing dots (Tailwind's `animate-pulse`: opacity 1 to 0.5 and back every 2 s) while
// an effect loop draws its lighter mode (painting on the processor, frameLoop.ts). A dot pulsing on
// its own repaints every frame, and the engine then repaints the box around that dot and the
// frame's band together, up to all of the window; the loops therefore step each dot on a frame
// that shows its band, in held steps of the one curve. With a GPU the dots pulse on their own.
import { rounded, swing } from "./curve";
import type { Band } from "./frameLoop";

export const PULSE_CYCLE_MS = 2000;
export const PULSE_STEPS = 32;
export const RUNNING_ATTRIBUTE = "data-effects-running";
// Tailwind's pulse: cubic-bezier(0.4, 0, 0.6, 1).
const PULSE_EASE = [0.4, 0.6] as const;

// The dots' opacity at a time, in `steps` held steps (none: as it moves).
export function pulseOpacity(timeMs: number, steps = PULSE_STEPS): number {
  return rounded(1 - 0.5 * swing(timeMs, PULSE_CYCLE_MS, steps, PULSE_EASE));
}

let running = 0;
let stepped = -1;

// One lighter loop more or less; while any runs, the page's own pulse animation is off
// (seasonal.css) and the dots keep the opacity the loops give them. Returns how many run.
export function effectsRunning(change: 1 | -1): number {
  running = Math.max(0, running + change);
  const root = document.documentElement;
  if (running > 0) root.setAttribute(RUNNING_ATTRIBUTE, "");
  else {
    root.removeAttribute(RUNNING_ATTRIBUTE);
    for (const dot of document.querySelectorAll<HTMLElement>(".animate-pulse")) dot.style.removeProperty("opacity");
  }
  return running;
}

// Once a frame: the dots whose middle lies in the band take the step of the time.
export function stepPulses(frame: number, timeMs: number, band: Band): void {
  if (frame === stepped) return;
  stepped = frame;
  const opacity = String(pulseOpacity(timeMs));
  for (const dot of document.querySelectorAll<HTMLElement>(".animate-pulse")) {
    if (dot.style.opacity === opacity) continue;
    const box = dot.getBoundingClientRect();
    const middle = box.top + box.height / 2;
    if (box.width > 0 && middle >= band.top && middle < band.bottom) dot.style.opacity = opacity;
  }
}
