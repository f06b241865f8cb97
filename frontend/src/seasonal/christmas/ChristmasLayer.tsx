// From 1 to 30 December: the nativity scene, snow that settles on the surfaces, and on
// 24 December "Feliz Navidad" written by a pen.
import { useEffect, useMemo, useRef } from "preact/hooks";
import { PenWriting, type WritingLine } from "../PenWriting";
import { isChristmasEve, isChristmasSeason, roomForWriting } from "../rules";
import { useClockDate, useViewport } from "../useClock";
import { Nativity } from "./Nativity";
import { type ChristmasParts, startSnow } from "./snowEngine";

export const SEASON_CHECK_MS = 60_000;

export const EVE_WRITING: WritingLine = {
  text: "Feliz Navidad",
  width: 900,
  height: 200,
  strokes: 70,
  strokeWidth: 14.9,
  timing: { totalMs: 5600, pauseMs: 30, liftMs: 140 },
  sparkColours: ["#FFF3C4", "#FFD36B"],
};

function SnowCanvas({ reduced, parts }: { reduced: boolean; parts: ChristmasParts }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => (canvas.current ? startSnow(canvas.current, parts, reduced) : undefined), [reduced]);
  return (
    <canvas ref={canvas} data-seasonal-canvas="snow" class="pointer-events-none fixed inset-0 z-40 h-full w-full" />
  );
}

export function ChristmasLayer({ reduced }: { reduced: boolean }) {
  const date = useClockDate(SEASON_CHECK_MS);
  const size = useViewport();
  const star = useRef<SVGSVGElement>(null);
  const ground = useRef<HTMLDivElement>(null);
  const parts = useMemo(() => ({ star, ground }), []);
  if (!isChristmasSeason(date)) return null;
  return (
    <div class="pointer-events-none" aria-hidden="true" data-snow-ignore data-seasonal-layer="christmas">
      <Nativity star={star} ground={ground} />
      {isChristmasEve(date) && roomForWriting(size.width, size.height) ? (
        <PenWriting
          line={EVE_WRITING}
          reduced={reduced}
          style={{ top: "80px", width: "min(86vw, 760px)", zIndex: 30 }}
        />
      ) : null}
      <SnowCanvas reduced={reduced} parts={parts} />
    </div>
  );
}
