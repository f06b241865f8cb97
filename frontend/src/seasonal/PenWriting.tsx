// A greeting written by an animated pen: the gold lettering shows under pen strokes drawn in
// order, with a pen dot that drops sparks; when done the lettering glows. Its loop draws as the
// effect loops do (frameLoop.ts): whole every frame with a GPU; drawing lighter, the strokes, the
// pen and the glow move on a frame whose band reaches the writing, the sparks show that band only
// and the glow pulses in held steps; while a large motion of the page has the frames, the writing
// waits.
import "@fontsource/great-vibes/latin-400.css";
import type { CSSProperties } from "preact";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { penAt, type PenTiming, penStrokes, penTimeline, type TextBox } from "./pen";
import {
  bandRows,
  drawingOn,
  drawsLighter,
  frameNumber,
  pixelRatio,
  reachesRows,
  windowBand,
  yieldsToPage,
} from "./frameLoop";
import {
  drawLettering,
  drawWritten,
  GLOW_MARGIN_PX,
  GLOW_STEPS,
  glowOpacity,
  LETTERING_FONT,
  overhangStyle,
} from "./lettering";
import { between } from "./random";
import { type TextLook, useTextLook } from "./textLook";

export interface WritingLine {
  text: string;
  width: number;
  height: number;
  strokes: number;
  strokeWidth: number;
  timing: PenTiming;
  sparkColours: string[];
}

// The lettering's gold (a gradient's stops across the text) and its glow, in each look of the texts:
// in the light theme a deeper gold, whose glow is fainter so that it does not lift what lies
// behind the letters towards their colour.
const LETTERING_LOOKS: Readonly<Record<TextLook, { gold: [string, string][]; glow: string }>> = {
  bright: {
    gold: [
      ["0", "#FFE9A8"],
      ["0.5", "#FFFDF0"],
      ["1", "#F6C453"],
    ],
    glow: "#FFD36B",
  },
  deep: {
    gold: [
      ["0", "#9A6700"],
      ["0.5", "#B07D12"],
      ["1", "#8A5A06"],
    ],
    glow: "rgba(255, 211, 107, 0.35)",
  },
};
const MAX_SPARKS = 90;
const PEN_RADIUS = 3.4;

interface Spark {
  x: number;
  y: number;
  vx: number;
  vy: number;
  age: number;
  life: number;
  r: number;
  colour: string;
}

function textBox(line: WritingLine): TextBox {
  return { left: line.width * 0.05, right: line.width * 0.95, top: line.height * 0.06, bottom: line.height * 0.94 };
}

interface PenWritingProps {
  line: WritingLine;
  reduced: boolean;
  style: CSSProperties;
  onDone?: () => void;
}

export function PenWriting({ line, reduced, style, onDone }: PenWritingProps) {
  const box = textBox(line);
  const fontSize = line.height * 0.62;
  const strokes = useMemo(() => penStrokes(line.text, line.strokes, box), [line]);
  const layout = useMemo(() => ({ text: line.text, width: line.width, height: line.height, box, fontSize }), [line]);
  const canvas = useRef<HTMLCanvasElement>(null);
  const pen = useRef<SVGCircleElement>(null);
  const glow = useRef<HTMLCanvasElement>(null);
  const letters = useRef<HTMLCanvasElement>(null);
  const done = useRef(onDone);
  done.current = onDone;
  const look = useTextLook();
  const lookShown = useRef(look);
  lookShown.current = look;
  const [written, setWritten] = useState(false);

  useEffect(() => {
    if (reduced) {
      setWritten(true);
      done.current?.();
      return;
    }
    const timeline = penTimeline(strokes, line.timing);
    const shown = strokes.map(() => -1);
    // The whole lettering, drawn once (again on a new size and once the font is in); the page's
    // lettering canvas shows it under the strokes drawn so far.
    const whole = document.createElement("canvas");
    let wholeDrawn = false;
    let lookDrawn = lookShown.current;
    void document.fonts?.load(`${fontSize}px ${LETTERING_FONT}`).then(
      () => {
        wholeDrawn = false;
      },
      () => {},
    );
    // Drawing lighter, the sparks are drawn off the page, and the page's canvas takes over only the
    // part inside the window's band of the frame, as the effect canvases do.
    const drawing = canvas.current ? drawingOn(canvas.current) : null;
    const ctx = drawing?.ctx;
    const held = drawsLighter();
    let sparks: Spark[] = [];
    let start: number | null = null;
    let last = 0;
    let finished = false;
    let writtenAt: number | null = null;
    const addSpark = (x: number, y: number, scale: number) => {
      if (sparks.length >= MAX_SPARKS) return;
      sparks.push({
        x: x * scale + between(Math.random, -3, 3),
        y: y * scale + between(Math.random, -3, 3),
        vx: between(Math.random, -20, 20),
        vy: -between(Math.random, 10, 40),
        age: 0,
        life: between(Math.random, 0.7, 1.6),
        r: between(Math.random, 1.2, 4.2),
        colour: line.sparkColours[Math.floor(Math.random() * line.sparkColours.length)] ?? "#FFD36B",
      });
    };
    let handle = requestAnimationFrame(function frame(time: number) {
      handle = requestAnimationFrame(frame);
      // The writing starts one frame after it is shown.
      if (start === null) {
        start = time;
        last = time;
        return;
      }
      if (document.visibilityState === "hidden") {
        last = time;
        return;
      }
      const number = frameNumber(time);
      if (yieldsToPage(number)) {
        // The writing waits while the page's motion has the frames.
        start += time - last;
        last = time;
        return;
      }
      const step = Math.min(0.05, (time - last) / 1000);
      last = time;
      const band = windowBand(number);
      const element = canvas.current;
      const area = element?.getBoundingClientRect();
      const state = penAt(strokes, timeline, time - start);
      // The strokes and the pen move on a frame whose band reaches the writing, so that a frame's
      // changes stay one box (once written, the whole lettering shows without the strokes).
      if (!area || reachesRows(area.top, area.bottom, band)) {
        const lettering = letters.current;
        const letteringCtx = lettering?.getContext("2d");
        if (lettering && letteringCtx && !state.done) {
          const cssWidth = lettering.clientWidth;
          const ratio = pixelRatio();
          const pixels = Math.round(cssWidth * ratio);
          if (lettering.width !== pixels || !wholeDrawn || lookDrawn !== lookShown.current) {
            const size = { width: cssWidth, height: lettering.clientHeight };
            lettering.width = pixels;
            lettering.height = Math.round(size.height * ratio);
            lookDrawn = lookShown.current;
            drawLettering(whole, layout, LETTERING_LOOKS[lookDrawn].gold, ratio, false, size);
            wholeDrawn = true;
            shown.fill(-1);
          }
          if (state.drawn.some((drawn, i) => drawn !== shown[i])) {
            state.drawn.forEach((drawn, i) => {
              shown[i] = drawn;
            });
            drawWritten(letteringCtx, whole, strokes, state.drawn, line.strokeWidth, (cssWidth / line.width) * ratio);
          }
        }
        const dot = pen.current;
        if (dot) {
          if (state.pen) {
            dot.setAttribute("cx", String(state.pen.x));
            dot.setAttribute("cy", String(state.pen.y));
            dot.setAttribute("opacity", state.writing ? "1" : "0.5");
          } else dot.setAttribute("opacity", "0");
        }
      }
      if (state.done && !finished) {
        finished = true;
        writtenAt = time;
        setWritten(true);
        done.current?.();
      }
      const halo = glow.current;
      if (
        halo &&
        writtenAt !== null &&
        area &&
        reachesRows(area.top - GLOW_MARGIN_PX, area.bottom + GLOW_MARGIN_PX, band)
      ) {
        const opacity = String(glowOpacity(time - writtenAt, held ? GLOW_STEPS : 0));
        if (halo.style.opacity !== opacity) halo.style.opacity = opacity;
      }
      if (!drawing || !ctx || !element || !area) return;
      const { scene, show } = drawing;
      const cssWidth = element.clientWidth;
      const cssHeight = element.clientHeight;
      const ratio = pixelRatio();
      if (element.width !== Math.round(cssWidth * ratio)) {
        for (const c of new Set([element, scene])) {
          c.width = Math.round(cssWidth * ratio);
          c.height = Math.round(cssHeight * ratio);
        }
      }
      const scale = cssWidth / line.width;
      if (state.pen) {
        addSpark(state.pen.x, state.pen.y, scale);
        addSpark(state.pen.x, state.pen.y, scale);
      } else if (Math.random() < 0.18) {
        addSpark(between(Math.random, box.left, box.right), between(Math.random, box.top, box.bottom), scale);
      }
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, cssWidth, cssHeight);
      sparks = sparks.filter((s) => {
        s.age += step;
        s.x += s.vx * step;
        s.y += s.vy * step;
        if (s.age >= s.life) return false;
        const left = 1 - s.age / s.life;
        ctx.globalAlpha = left;
        ctx.fillStyle = s.colour;
        ctx.beginPath();
        ctx.arc(s.x, s.y, Math.max(0.2, s.r * left), 0, Math.PI * 2);
        ctx.fill();
        return true;
      });
      const { top, bottom } = bandRows(band, area, scene.height);
      show(top, bottom);
    });
    return () => cancelAnimationFrame(handle);
  }, [strokes, reduced]);

  // Once written, the lettering and its glow are pictures drawn once (again when the size changes),
  // before the frame that shows them.
  useLayoutEffect(() => {
    if (!written) return;
    const { gold, glow: halo } = LETTERING_LOOKS[look];
    const draw = () => {
      if (glow.current) drawLettering(glow.current, layout, halo, pixelRatio(), true);
      if (letters.current) drawLettering(letters.current, layout, gold, pixelRatio());
    };
    draw();
    void document.fonts?.load(`${fontSize}px ${LETTERING_FONT}`).then(draw, () => {});
    window.addEventListener("resize", draw);
    return () => window.removeEventListener("resize", draw);
  }, [written, line, look]);
  return (
    <div class="pointer-events-none fixed left-1/2 -translate-x-1/2" style={style}>
      {written ? (
        <canvas
          ref={glow}
          data-pen-glow
          class="pen-glow pointer-events-none absolute"
          style={{ ...overhangStyle(GLOW_MARGIN_PX), opacity: glowOpacity(0, 0) }}
        />
      ) : null}
      <canvas ref={letters} data-pen-lettering class="pointer-events-none absolute inset-0 h-full w-full" />
      {/* The pen's dot, over the lettering; the drawing's units as the lettering's. */}
      <svg
        viewBox={`0 0 ${line.width} ${line.height}`}
        class="pen-writing relative block h-auto w-full overflow-visible"
        aria-hidden="true"
      >
        <circle ref={pen} r={PEN_RADIUS} fill="#FFFBE6" opacity="0" />
      </svg>
      <canvas ref={canvas} data-pen-sparks class="pointer-events-none absolute inset-0 h-full w-full" />
    </div>
  );
}
