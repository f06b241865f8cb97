// The flash at midnight: a warm glow over the whole window that lights up in 0.18 s and fades over
// the rest of 1.5 s. Painting on the processor, each change of its opacity repaints the whole
// window, so while the fireworks' loop runs it steps the opacity in twelfths instead of every frame.
import { cubicEase } from "../../components/easing";
import { ageOf, setStyle } from "./countdownSteps";

export const FLASH_MS = 1500;
export const FLASH_STEPS = 12;
const PEAK = 0.12;

// The flash's opacity `ageMs` after it appeared: up to 1 by 12 % of its time and back to 0, each
// part eased out (the keyframes of .new-year-flash), held in twelfths.
export function flashOpacity(ageMs: number): number {
  if (!(ageMs >= 0) || ageMs >= FLASH_MS) return 0;
  const into = ageMs / FLASH_MS;
  const opacity = into < PEAK ? cubicEase(0, 0.58, into / PEAK) : 1 - cubicEase(0, 0.58, (into - PEAK) / (1 - PEAK));
  return Math.round(opacity * FLASH_STEPS) / FLASH_STEPS;
}

// Once a frame of the loop: the flash takes the opacity of its age, counted from when the loop
// first saw it.
export function stepFlash(timeMs: number, appeared: WeakMap<Element, number>): void {
  const flash = document.querySelector<HTMLElement>(".new-year-flash");
  if (flash) setStyle(flash, "opacity", String(flashOpacity(ageOf(flash, timeMs, appeared))));
}
