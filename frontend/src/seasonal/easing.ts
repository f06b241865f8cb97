// Where `timeMs` lies in a cycle of `cycleMs`, as a fraction in [0, 1), for times before zero too.
export function cyclePhase(timeMs: number, cycleMs: number): number {
  return (((timeMs % cycleMs) + cycleMs) % cycleMs) / cycleMs;
}
