// The clock the seasonal layers read: the system's time, or a time set to show any date.
// A driver (screenshots, benchmarks) sets it through window.__KELO_CLOCK__.set(time).
type Listener = () => void;

let offsetMs = 0;
const listeners = new Set<Listener>();

export function nowMs(): number {
  return Date.now() + offsetMs;
}

export function now(): Date {
  return new Date(nowMs());
}

// A time as milliseconds or as a date text (local time when it names no zone); null is the system's.
export function setClock(at: number | string | null): void {
  const target = at === null ? Number.NaN : typeof at === "number" ? at : Date.parse(at);
  offsetMs = Number.isFinite(target) ? target - Date.now() : 0;
  for (const listener of [...listeners]) listener();
}

export function onClockChange(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function installClockHook(target: Window = window): void {
  Object.defineProperty(target, "__KELO_CLOCK__", {
    value: Object.freeze({ set: setClock, now: nowMs }),
    configurable: true,
  });
}
