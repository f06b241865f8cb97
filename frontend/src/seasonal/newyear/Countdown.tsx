// The countdown to midnight: days, hours, minutes and seconds in gold digits that flip in when
// they change; it beats in the last 10 s and bursts away at zero.
import { Fragment } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { overhangStyle } from "../lettering";
import { GLYPH_MARGIN_PX, type Glyphs, useGlyphs } from "./countdownGlyphs";
import { type Phase, splitCountdown } from "./phase";

const UNITS = [
  ["days", "Días"],
  ["hours", "Horas"],
  ["minutes", "Min"],
  ["seconds", "Seg"],
] as const;

// A digit, shown by its drawn glyph once the glyphs are drawn; the text stays for the layout.
function Digit({ digit, glyphs }: { digit: string; glyphs: Glyphs | null }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const glyph = glyphs?.get(digit);
  useLayoutEffect(() => {
    const target = canvas.current;
    if (!target || !glyph) return;
    target.width = glyph.width;
    target.height = glyph.height;
    target.getContext("2d")?.drawImage(glyph, 0, 0);
  }, [glyph]);
  return (
    <span class="countdown-digit" data-drawn={glyph ? "" : undefined}>
      {digit}
      {glyph ? <canvas ref={canvas} class="absolute" style={overhangStyle(GLYPH_MARGIN_PX)} /> : null}
    </span>
  );
}

export function Countdown({ phase, leftMs }: { phase: Phase; leftMs: number }) {
  const parts = splitCountdown(leftMs);
  const glyphs = useGlyphs();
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
                    <Digit key={`${place}-${digit}`} digit={digit} glyphs={glyphs} />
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
