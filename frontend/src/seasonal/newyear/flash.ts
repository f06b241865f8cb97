// The flash at midnight: a warm glow over the whole window that lights up in 0.18 s and fades over
// the rest of 1.5 s, set by the fireworks' loop from when it first saw the flash. When the loop
// draws lighter (frameLoop.ts) it steps the opacity in twelfths: painting on the processor, each
// change of its opacity repaints the whole window.
import { EASE_OUT, eased } from "../curve";
import { ageOf, setStyle } from "./countdownSteps";

export const FLASH_MS = 1500;
export const FLASH_STEPS = 12;
const PEAK = 0.12;

// The flash's opacity `ageMs` after it appeared: up to 1 by 12 % of its time and back to 0, each
// part eased out, held in `steps` steps of opacity (none: as it moves).
export function flashOpacity(ageMs: number, steps: number): number {
  if (!(ageMs >= 0) || ageMs >= FLASH_MS) return 0;
  const into = ageMs / FLASH_MS;
  const opacity = into < PEAK ? eased(EASE_OUT, into / PEAK) : 1 - eased(EASE_OUT, (into - PEAK) / (1 - PEAK));
  return steps > 0 ? Math.round(opacity * steps) / steps : Math.round(opacity * 1000) / 1000;
}

// Once a frame of the loop: the flash takes the opacity of its age.
export function stepFlash(
  flash: HTMLElement | null,
  timeMs: number,
  held: boolean,
  appeared: WeakMap<object, number>,
): void {
  if (flash) setStyle(flash, "opacity", String(flashOpacity(ageOf(flash, timeMs, appeared), held ? FLASH_STEPS : 0)));
}
