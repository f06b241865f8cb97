// The countdown to midnight: days, hours, minutes and seconds in gold digits that flip in when
// they change; it beats in the last 10 s and bursts away at zero.
import { Fragment } from "preact";
import { type Phase, splitCountdown } from "./phase";

const UNITS = [
  ["days", "Días"],
  ["hours", "Horas"],
  ["minutes", "Min"],
  ["seconds", "Seg"],
] as const;

export function Countdown({ phase, leftMs }: { phase: Phase; leftMs: number }) {
  const parts = splitCountdown(leftMs);
  const state = phase === "zero" ? "countdown-zero" : leftMs <= 10_000 ? "countdown-beat" : "";
  return (
    <div class="pointer-events-none fixed inset-x-0 top-20 z-30 flex justify-center" style={{ perspective: "900px" }}>
      <div class="countdown" data-countdown={phase}>
        <div class={`countdown-face ${state}`}>
          {UNITS.map(([key, label], i) => (
            <Fragment key={key}>
              {i > 0 ? <span class="countdown-dots">:</span> : null}
              <div class="countdown-unit">
                <div class="countdown-number">
                  {[...parts[key]].map((digit, place) => (
                    // Keyed by the digit, so a change mounts it anew and it flips in.
                    <span key={`${place}-${digit}`} class="countdown-digit">
                      {digit}
                    </span>
                  ))}
                </div>
                <div class="countdown-label">{label}</div>
              </div>
            </Fragment>
          ))}
        </div>
      </div>
    </div>
  );
}
