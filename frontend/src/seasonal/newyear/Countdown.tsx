// The countdown to midnight: days, hours, minutes and seconds in gold digits that flip in when
// they change; it beats in the last 10 s and bursts away at zero. Its motions are set by the
// fireworks' loop (countdownSteps.ts), which gets the elements from `parts`.
import { Fragment } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { overhangStyle } from "../lettering";
import { GLYPH_MARGIN_PX, type Glyphs, useGlyphs } from "./countdownGlyphs";
import type { CountdownParts } from "./countdownSteps";
import { type Phase, splitCountdown } from "./phase";

const UNITS = [
  ["days", "Días"],
  ["hours", "Horas"],
  ["minutes", "Min"],
  ["seconds", "Seg"],
] as const;

// An element kept in `set` while it is mounted.
function useMember<T extends HTMLElement>(set: Set<HTMLElement>) {
  const element = useRef<T>(null);
  useLayoutEffect(() => {
    const mounted = element.current;
    if (!mounted) return;
    set.add(mounted);
    return () => {
      set.delete(mounted);
    };
  }, [set]);
  return element;
}

// A digit, shown by its drawn glyph once the glyphs are drawn; the text stays for the layout. It
// waits unseen for the loop's first step of its flip.
function Digit({ digit, glyphs, parts }: { digit: string; glyphs: Glyphs | null; parts: CountdownParts }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const box = useMember<HTMLSpanElement>(parts.digits);
  const glyph = glyphs?.get(digit);
  useLayoutEffect(() => {
    const target = canvas.current;
    if (!target || !glyph) return;
    target.width = glyph.width;
    target.height = glyph.height;
    target.getContext("2d")?.drawImage(glyph, 0, 0);
  }, [glyph]);
  return (
    <span ref={box} class="countdown-digit" data-drawn={glyph ? "" : undefined}>
      {digit}
      {glyph ? <canvas ref={canvas} class="absolute" style={overhangStyle(GLYPH_MARGIN_PX)} /> : null}
    </span>
  );
}

function Dots({ parts }: { parts: CountdownParts }) {
  const dots = useMember<HTMLSpanElement>(parts.dots);
  return (
    <span ref={dots} class="countdown-dots">
      :
    </span>
  );
}

export function Countdown({ phase, leftMs, parts }: { phase: Phase; leftMs: number; parts: CountdownParts }) {
  const split = splitCountdown(leftMs);
  const glyphs = useGlyphs();
  const state = phase === "zero" ? "zero" : leftMs <= 10_000 ? "beat" : "";
  const root = useRef<HTMLDivElement>(null);
  const face = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    parts.root = root.current;
    parts.face = face.current;
    return () => {
      parts.root = null;
      parts.face = null;
    };
  }, [parts]);
  useLayoutEffect(() => {
    parts.state = state;
    parts.stateKey = {};
  }, [parts, state]);
  return (
    <div class="pointer-events-none fixed inset-x-0 top-20 z-30 flex justify-center" style={{ perspective: "900px" }}>
      <div ref={root} class="countdown" data-countdown={phase}>
        <div ref={face} class="countdown-face">
          {UNITS.map(([key, label], i) => (
            <Fragment key={key}>
              {i > 0 ? <Dots parts={parts} /> : null}
              <div class="countdown-unit">
                <div class="countdown-number">
                  {[...split[key]].map((digit, place) => (
                    // Keyed by the digit, so a change mounts it anew and it flips in.
                    <Digit key={`${place}-${digit}`} digit={digit} glyphs={glyphs} parts={parts} />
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
