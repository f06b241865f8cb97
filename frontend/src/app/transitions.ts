// The view transitions: out 12 px up, in from 18 px down.
import { animate } from "../components/animate";

export async function playExit(element: HTMLElement | null, reduced: boolean): Promise<void> {
  if (!element || reduced) return;
  await animate(element, { opacity: [1, 0], y: [0, -12] }, { duration: 0.18, ease: "easeIn" });
}

export async function playEntry(element: HTMLElement | null, reduced: boolean, duration = 0.35): Promise<void> {
  if (!element || reduced) return;
  await animate(element, { opacity: [0, 1], y: [18, 0] }, { duration, ease: "easeOut" });
}
