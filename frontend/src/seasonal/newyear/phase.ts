// The New Year phases: the countdown on 31 December, the burst at midnight, the greetings on 1 January.

export type Phase = "off" | "counter" | "zero" | "celebrate";

export const ZERO_MS = 1800;

export function datePhase(date: Date): "off" | "counter" | "celebrate" {
  if (date.getMonth() === 11 && date.getDate() === 31) return "counter";
  if (date.getMonth() === 0 && date.getDate() === 1) return "celebrate";
  return "off";
}

export function nextNewYear(date: Date): Date {
  return new Date(date.getFullYear() + 1, 0, 1, 0, 0, 0, 0);
}

export interface PhaseState {
  phase: Phase;
  leftMs: number;
  zeroUntil: number;
}

export function firstPhase(nowMs: number): PhaseState {
  const phase = datePhase(new Date(nowMs));
  return { phase, leftMs: leftIn(phase, nowMs), zeroUntil: 0 };
}

// The phase 250 ms later: a change from counter to celebrate passes through zero for 1800 ms.
export function nextPhase(previous: PhaseState, nowMs: number): PhaseState {
  const byDate = datePhase(new Date(nowMs));
  let phase: Phase = byDate;
  let zeroUntil = 0;
  if (previous.phase === "zero" && nowMs < previous.zeroUntil) {
    phase = "zero";
    zeroUntil = previous.zeroUntil;
  } else if (previous.phase === "zero") {
    phase = byDate === "counter" ? "counter" : byDate === "off" ? "off" : "celebrate";
  } else if (previous.phase === "counter" && byDate === "celebrate") {
    phase = "zero";
    zeroUntil = nowMs + ZERO_MS;
  }
  return { phase, leftMs: leftIn(phase, nowMs), zeroUntil };
}

function leftIn(phase: Phase, nowMs: number): number {
  if (phase !== "counter") return 0;
  return Math.max(0, nextNewYear(new Date(nowMs)).getTime() - nowMs);
}

export interface CountdownParts {
  days: string;
  hours: string;
  minutes: string;
  seconds: string;
}

// The whole seconds left, as days (two digits, three above 99), hours, minutes and seconds.
export function splitCountdown(leftMs: number): CountdownParts {
  const total = Math.max(0, Math.floor(leftMs / 1000));
  const days = Math.floor(total / 86_400);
  const two = (n: number) => String(n).padStart(2, "0");
  return {
    days: String(days).padStart(days > 99 ? 3 : 2, "0"),
    hours: two(Math.floor(total / 3600) % 24),
    minutes: two(Math.floor(total / 60) % 60),
    seconds: two(total % 60),
  };
}
