// The page's pulsing dots (Tailwind's `animate-pulse`: opacity 1 to 0.5 and back every 2 s) while
// an effect canvas runs. A dot pulsing on its own repaints every frame, and painting on the
// processor the engine repaints the box around that dot and the frame's band together, up to all
// of the window; the effect loops therefore step each dot on a frame that shows its band.
import { cubicEase } from "../components/easing";
import { cyclePhase } from "./easing";
import type { Band } from "./frameLoop";

export const PULSE_CYCLE_MS = 2000;
export const PULSE_STEPS = 32;
export const RUNNING_ATTRIBUTE = "data-effects-running";

// cubic-bezier(0.4, 0, 0.6, 1) at progress t in [0, 1].
function pulseCurve(t: number): number {
  return cubicEase(0.4, 0.6, t);
}

// The dots' opacity at a time, in held steps.
export function pulseOpacity(timeMs: number): number {
  const phase = cyclePhase(timeMs, PULSE_CYCLE_MS);
  const t = Math.min(PULSE_STEPS - 1, Math.floor(phase * PULSE_STEPS)) / PULSE_STEPS;
  const eased = pulseCurve(t <= 0.5 ? t * 2 : (1 - t) * 2);
  return Math.round((1 - 0.5 * eased) * 1000) / 1000;
}

let running = 0;
let stepped = -1;

// One effect loop more or less; while any runs, the page's own pulse animation is off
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
