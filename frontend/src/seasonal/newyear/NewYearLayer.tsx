// On 31 December and 1 January: the skyline, fireworks whose sparks settle as gold, the countdown
// to midnight, the burst at midnight and the written greetings.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { nowMs } from "../clock";
import { roomForWriting } from "../rules";
import { useViewport } from "../useClock";
import { Countdown } from "./Countdown";
import { countdownParts } from "./countdownSteps";
import { type FireworksInput, type NewYearParts, startFireworks } from "./fireworksEngine";
import { firstPhase, nextPhase, type PhaseState } from "./phase";
import { Greetings } from "./Greetings";
import { Skyline } from "./Skyline";
import { onClockChange } from "../clock";

export const PHASE_CHECK_MS = 250;

const tick = (previous: PhaseState): PhaseState => {
  const next = nextPhase(previous, nowMs());
  const same = next.phase === previous.phase && Math.floor(next.leftMs / 1000) === Math.floor(previous.leftMs / 1000);
  return same ? previous : next;
};

function usePhase(): PhaseState {
  const [state, setState] = useState(() => firstPhase(nowMs()));
  useEffect(() => {
    const timer = setInterval(() => setState(tick), PHASE_CHECK_MS);
    // A clock set to another day starts the phases anew.
    const stop = onClockChange(() => setState(firstPhase(nowMs())));
    return () => {
      clearInterval(timer);
      stop();
    };
  }, []);
  // The zero phase ends when its time is up, not at the next check.
  useEffect(() => {
    if (state.phase !== "zero") return;
    const timer = setTimeout(() => setState(tick), Math.max(0, state.zeroUntil - nowMs()));
    return () => clearTimeout(timer);
  }, [state.phase, state.zeroUntil]);
  return state;
}

function FireworksCanvas({ input, parts }: { input: FireworksInput; parts: NewYearParts }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const latest = useRef(input);
  latest.current = input;
  useEffect(() => (canvas.current ? startFireworks(canvas.current, () => latest.current, parts) : undefined), []);
  return (
    <canvas
      ref={canvas}
      data-seasonal-canvas="fireworks"
      class="pointer-events-none fixed inset-0 z-40 h-full w-full"
    />
  );
}

export function NewYearLayer({ reduced }: { reduced: boolean }) {
  const { phase, leftMs } = usePhase();
  const size = useViewport();
  const flash = useRef<HTMLDivElement>(null);
  const parts = useMemo<NewYearParts>(() => ({ countdown: countdownParts(), flash, windows: [] }), []);
  if (phase === "off") return null;
  const room = roomForWriting(size.width, size.height);
  return (
    <div class="pointer-events-none" aria-hidden="true" data-snow-ignore data-seasonal-layer="new-year">
      <Skyline windows={parts.windows} />
      {room && (phase === "counter" || phase === "zero") ? (
        <Countdown phase={phase} leftMs={leftMs} parts={parts.countdown} />
      ) : null}
      {room && phase === "celebrate" ? <Greetings reduced={reduced} /> : null}
      {phase === "zero" ? <div ref={flash} class="new-year-flash pointer-events-none fixed inset-0 z-30" /> : null}
      <FireworksCanvas input={{ phase, leftMs, reduced }} parts={parts} />
    </div>
  );
}
