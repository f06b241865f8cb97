// On 1 January: "Feliz Año Nuevo" written at the top, then, 350 ms after it, the second line near
// the bottom.
import { useEffect, useState } from "preact/hooks";
import { PenWriting, type WritingLine } from "../PenWriting";

const SPARKS = ["#FFF3C4", "#FFD36B", "#FFD36B", "#FFB3E6", "#9FE7FF", "#C3FFB0"];
const TIMING = { totalMs: 5200, pauseMs: 0, liftMs: 90 };
const SECOND_LINE_DELAY_MS = 350;

export const FIRST_LINE: WritingLine = {
  text: "Feliz Año Nuevo",
  width: 900,
  height: 165,
  strokes: 76,
  strokeWidth: 12.9,
  timing: TIMING,
  sparkColours: SPARKS,
};

export const SECOND_LINE: WritingLine = {
  text: "Y muchos éxitos en su vida",
  width: 900,
  height: 130,
  strokes: 131,
  strokeWidth: 10.1,
  timing: TIMING,
  sparkColours: SPARKS,
};

export function Greetings({ reduced }: { reduced: boolean }) {
  const [firstDone, setFirstDone] = useState(false);
  const [second, setSecond] = useState(false);
  useEffect(() => {
    if (!firstDone) return;
    if (reduced) {
      setSecond(true);
      return;
    }
    const timer = setTimeout(() => setSecond(true), SECOND_LINE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [firstDone, reduced]);
  return (
    <div data-greetings>
      <PenWriting
        line={FIRST_LINE}
        reduced={reduced}
        style={{ top: "80px", width: "min(94vw, 920px)", zIndex: 30 }}
        onDone={() => setFirstDone(true)}
      />
      {second ? (
        <PenWriting
          line={SECOND_LINE}
          reduced={reduced}
          style={{ bottom: "150px", width: "min(80vw, 640px)", zIndex: 30 }}
        />
      ) : null}
    </div>
  );
}
