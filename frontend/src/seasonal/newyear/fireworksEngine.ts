// The New Year canvas: gold piles, rockets and their bursts, sparks and embers, flashes.
import { type Band, type Frame, middleIn, reachesRows, runFrameLoop, WHOLE } from "../frameLoop";
import { between, type Random } from "../random";
import { FIRST_ROCKET_S, MAX_SPARKS, rocketsPerSecond, VOLLEY_SPACING_S, volleyOnEntering } from "../rates";
import { SurfaceField } from "../surfaceField";
import {
  burst,
  emberChance,
  emberFrom,
  type Flash,
  launchRocket,
  type Rocket,
  type Spark,
  shedEmber,
  sparkOpacity,
  stepRocket,
  stepSpark,
} from "./fireworks";
import { type CountdownParts, stepCountdown } from "./countdownSteps";
import { stepFlash } from "./flash";
import type { Phase } from "./phase";
import { FADE_STEPS, SKYLINE_HEIGHT, skylineFade } from "./skyline";

export const NEW_YEAR_FIELD = {
  pileMax: 11,
  ground: false,
  look: "gold" as const,
  sparkle: { probability: 0.1, threshold: 2, arm: 1.5, swell: 4, colour: "rgba(255, 248, 200, 1)" },
};
const FLASH_LIFE = 0.45;

export interface FireworksInput {
  phase: Phase;
  leftMs: number;
  reduced: boolean;
}

// The layer's elements the loop sets: the countdown's, the flash at midnight and the skyline's
// three groups of lit windows.
export interface NewYearParts {
  countdown: CountdownParts;
  flash: { current: HTMLElement | null };
  windows: (SVGSVGElement | null)[];
}

// Whether a spark's dot or streak reaches into the band; the others would be clipped.
export function reachesBand(s: Spark, band: Band): boolean {
  const top = (s.ember ? s.y : Math.min(s.y, s.py)) - s.size;
  const bottom = (s.ember ? s.y : Math.max(s.y, s.py)) + s.size;
  return reachesRows(top, bottom, band);
}

interface SparkBatch {
  ember: boolean;
  colour: string;
  alpha: number;
  size: number;
  members: Spark[];
}

export function startFireworks(
  canvas: HTMLCanvasElement,
  read: () => FireworksInput,
  parts: NewYearParts,
  random: Random = Math.random,
): () => void {
  const field = new SurfaceField(NEW_YEAR_FIELD, random);
  let rockets: Rocket[] = [];
  let sparks: Spark[] = [];
  let flashes: Flash[] = [];
  let lastPhase: Phase | null = null;
  let volleyLeft = 0;
  let volleyIn = FIRST_ROCKET_S;
  let rocketIn = FIRST_ROCKET_S;
  let skylineStart: number | null = null;
  const batches = new Map<string, SparkBatch>();
  // When the loop first saw each part of the countdown and the flash at midnight.
  const appeared = new WeakMap<object, number>();

  // The skyline's lit windows fade on a frame whose band holds the city, so that their repaint
  // stays inside the box the frame repaints anyway.
  const fadeSkyline = (timeMs: number, band: Band, held: boolean, height: number) => {
    skylineStart ??= timeMs;
    if (!middleIn({ top: height - SKYLINE_HEIGHT, bottom: height }, band)) return;
    parts.windows.forEach((windows, group) => {
      if (!windows) return;
      const opacity = String(skylineFade(group as 0 | 1 | 2, timeMs - skylineStart!, held ? FADE_STEPS : 0));
      if (windows.style.opacity !== opacity) windows.style.opacity = opacity;
    });
  };

  const frame = ({ ctx, width, height, step, timeMs, band, held }: Frame) => {
    fadeSkyline(timeMs, band, held, height);
    const input = read();
    stepCountdown(parts.countdown, { timeMs, band, held, reduced: input.reduced }, appeared);
    stepFlash(parts.flash.current, timeMs, held, appeared);
    if (input.phase !== lastPhase) {
      lastPhase = input.phase;
      const volley = volleyOnEntering(input.phase);
      if (volley > 0) volleyLeft = volley;
    }
    volleyIn -= step;
    while (volleyLeft > 0 && volleyIn <= 0) {
      rockets.push(launchRocket(random, width, height));
      volleyLeft -= 1;
      volleyIn += VOLLEY_SPACING_S;
    }
    if (volleyIn < 0) volleyIn = 0;
    const rate = rocketsPerSecond(input.phase, input.leftMs, input.reduced);
    rocketIn -= step;
    if (rocketIn <= 0) {
      if (rate > 0) {
        rockets.push(launchRocket(random, width, height));
        rocketIn = between(random, 0.5, 1.5) / rate;
      } else rocketIn = 0.25;
    }

    field.scan(timeMs);
    field.measure(width, height);
    field.physics(step, (x, y) => {
      if (sparks.length < MAX_SPARKS) sparks.push(shedEmber(random, x, y));
    });
    field.updateSparkles(step);

    rockets = rockets.filter((rocket) => {
      if (!stepRocket(rocket, step, timeMs)) return true;
      const made = burst(random, rocket.x, rocket.y, sparks.length);
      for (const s of made.sparks) sparks.push(s);
      flashes.push(made.flash);
      return false;
    });
    const born: Spark[] = [];
    sparks = sparks.filter((s) => {
      const y = s.y;
      stepSpark(s, step);
      if (s.vy > 0 && field.tryLand(s.x, y, s.y, 0.5 * s.mass)) return false;
      if (s.x < -60 || s.x > width + 60 || s.y > height + 20) return false;
      if (s.age < s.life) return true;
      if (random() < emberChance(s)) born.push(emberFrom(random, s));
      return false;
    });
    for (const e of born) if (sparks.length < MAX_SPARKS) sparks.push(e);
    flashes = flashes.filter((f) => {
      f.age += step;
      return f.age < FLASH_LIFE;
    });

    field.drawPiles(ctx, timeMs, band);
    field.drawSparkles(ctx);
    ctx.save();
    ctx.globalCompositeOperation = "lighter";
    for (const f of flashes) {
      const radius = 60 + 200 * f.age;
      const glow = ctx.createRadialGradient(f.x, f.y, 0, f.x, f.y, radius);
      glow.addColorStop(0, `hsla(${f.hue}, 100%, 70%, ${0.35 * (1 - f.age / FLASH_LIFE)})`);
      glow.addColorStop(1, `hsla(${f.hue}, 100%, 60%, 0)`);
      ctx.fillStyle = glow;
      ctx.fillRect(f.x - radius, f.y - radius, radius * 2, radius * 2);
    }
    ctx.strokeStyle = "#FFE9B0";
    ctx.lineWidth = 2;
    for (const r of rockets) {
      const points = [...r.trail, { x: r.x, y: r.y }];
      for (let i = 1; i < points.length; i++) {
        ctx.globalAlpha = i / points.length;
        ctx.beginPath();
        ctx.moveTo(points[i - 1]!.x, points[i - 1]!.y);
        ctx.lineTo(points[i]!.x, points[i]!.y);
        ctx.stroke();
      }
    }
    ctx.globalAlpha = 1;
    ctx.fillStyle = "#FFF6D6";
    for (const r of rockets) {
      ctx.beginPath();
      ctx.arc(r.x, r.y, 2.4, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.lineCap = "round";
    // One path per colour, size and opacity step, built on the context: a Path2D for each batch
    // of each frame was memory outside the script's heap that its collector did not count.
    for (const batch of batches.values()) batch.members.length = 0;
    for (const s of sparks) {
      if (!reachesBand(s, band)) continue;
      const alpha = Math.round(Math.max(0, Math.min(1, sparkOpacity(s, timeMs))) * 12) / 12;
      if (alpha === 0) continue;
      const size = Math.round(s.size * 4) / 4;
      const key = `${s.ember ? "e" : "s"}${s.colour}|${size}|${alpha}`;
      let batch = batches.get(key);
      if (!batch) {
        batch = { ember: s.ember, colour: s.colour, alpha, size, members: [] };
        batches.set(key, batch);
      }
      batch.members.push(s);
    }
    for (const [key, { ember, colour, alpha, size, members }] of batches) {
      if (members.length === 0) {
        batches.delete(key);
        continue;
      }
      ctx.globalAlpha = alpha;
      ctx.beginPath();
      for (const s of members) {
        if (ember) {
          ctx.moveTo(s.x + size, s.y);
          ctx.arc(s.x, s.y, size, 0, Math.PI * 2);
        } else {
          ctx.moveTo(s.px, s.py);
          ctx.lineTo(s.x, s.y);
        }
      }
      if (ember) {
        ctx.fillStyle = colour;
        ctx.fill();
      } else {
        ctx.strokeStyle = colour;
        ctx.lineWidth = size;
        ctx.stroke();
      }
    }
    ctx.restore();
    field.eraseOverlays(ctx);
  };

  // While the page's motion has the frames, the countdown keeps its timing: a digit flips as it changes.
  const countdownOnly = (timeMs: number) =>
    stepCountdown(parts.countdown, { timeMs, band: WHOLE, held: true, reduced: read().reduced }, appeared);

  return runFrameLoop(canvas, frame, undefined, countdownOnly);
}
