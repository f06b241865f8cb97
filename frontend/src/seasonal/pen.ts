// The pen that writes a greeting: its strokes over the lettering, in order, and where it is at a
// given time. The lettering fills the drawing's text box, so strokes slanted like the script,
// side by side across that box, reveal it from left to right; a stroke that starts a word is
// marked as a pen lift.

export interface PenStroke {
  from: { x: number; y: number };
  to: { x: number; y: number };
  lift: boolean;
}

export interface TextBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const SLANT = 0.22;

export function penStrokes(text: string, count: number, box: TextBox): PenStroke[] {
  const starts = new Set<number>();
  const letters = [...text];
  letters.forEach((ch, i) => {
    if (i > 0 && ch !== " " && letters[i - 1] === " ") starts.add(i / letters.length);
  });
  const lean = (box.bottom - box.top) * SLANT;
  // Widened by half the lean, so the slanted strokes reach the lettering's outer corners.
  const left = box.left - lean / 2;
  const span = (box.right - box.left + lean) / count;
  const strokes: PenStroke[] = [];
  let nextWord = [...starts].sort((a, b) => a - b);
  for (let k = 0; k < count; k++) {
    const at = k / count;
    let lift = false;
    if (nextWord.length && at >= nextWord[0]!) {
      lift = true;
      nextWord = nextWord.slice(1);
    }
    const x = left + (k + 0.5) * span;
    const low = { x: x - lean / 2, y: box.bottom };
    const high = { x: x + lean / 2, y: box.top };
    // Up and down in turn, as a pen zigzags through a line of script.
    strokes.push(k % 2 === 0 ? { from: low, to: high, lift } : { from: high, to: low, lift });
  }
  return strokes;
}

export interface PenTiming {
  totalMs: number;
  pauseMs: number;
  liftMs: number;
}

export interface TimedStroke {
  start: number;
  end: number;
}

// The total drawing time is shared among the strokes by their lengths; pauses come between.
export function penTimeline(strokes: readonly PenStroke[], timing: PenTiming): TimedStroke[] {
  const lengths = strokes.map((s) => Math.hypot(s.to.x - s.from.x, s.to.y - s.from.y));
  const sum = lengths.reduce((a, b) => a + b, 0) || 1;
  const timeline: TimedStroke[] = [];
  let t = 0;
  strokes.forEach((stroke, i) => {
    if (i > 0) t += timing.pauseMs + (stroke.lift ? timing.liftMs : 0);
    const duration = (timing.totalMs * (lengths[i] ?? 0)) / sum;
    timeline.push({ start: t, end: t + duration });
    t += duration;
  });
  return timeline;
}

export interface PenState {
  // How much of each stroke is drawn, 0 to 1.
  drawn: number[];
  pen: { x: number; y: number } | null;
  writing: boolean;
  done: boolean;
}

export function penAt(strokes: readonly PenStroke[], timeline: readonly TimedStroke[], elapsedMs: number): PenState {
  const drawn = timeline.map(({ start, end }) =>
    elapsedMs >= end ? 1 : elapsedMs <= start ? 0 : (elapsedMs - start) / (end - start),
  );
  const last = timeline[timeline.length - 1];
  const done = !last || elapsedMs >= last.end;
  if (done) return { drawn, pen: null, writing: false, done };
  let index = timeline.findIndex((t) => elapsedMs < t.end);
  const writing = elapsedMs >= (timeline[index]?.start ?? 0);
  // Between strokes the pen rests at the end of the last one.
  if (!writing && index > 0) index -= 1;
  const stroke = strokes[index]!;
  const p = writing ? (drawn[index] ?? 0) : 1;
  const pen = {
    x: stroke.from.x + (stroke.to.x - stroke.from.x) * p,
    y: stroke.from.y + (stroke.to.y - stroke.from.y) * p,
  };
  return { drawn, pen, writing, done };
}
