// The Christmas canvas: piles on the surfaces and the ground, sparkles, flakes and clumps.
import { type Band, type Frame, middleIn, reachesRows, runFrameLoop } from "../frameLoop";
import type { Random } from "../random";
import { flakeCount } from "../rates";
import { SurfaceField } from "../surfaceField";
import { CLUMP_GRAVITY, type Flake, makeClump, makeFlake, moveFlake, snowDeposit } from "./snow";
import { STAR_STEPS, starPulse } from "./star";

export const CHRISTMAS_FIELD = {
  pileMax: 12,
  ground: true,
  look: "snow" as const,
  sparkle: { probability: 0.06, threshold: 2.5, arm: 1, swell: 3, colour: "#FFFFFF" },
};

// Draws the flakes and clumps that reach into the band; the others would be clipped.
export function drawFlakes(ctx: CanvasRenderingContext2D, lists: Flake[][], band: Band): void {
  ctx.fillStyle = "#FFFFFF";
  for (const list of lists) {
    for (const f of list) {
      if (!reachesRows(f.y - f.r, f.y + f.r, band)) continue;
      ctx.globalAlpha = f.opacity;
      ctx.beginPath();
      ctx.arc(f.x, f.y, f.r, 0, Math.PI * 2);
      ctx.fill();
    }
  }
  ctx.globalAlpha = 1;
}

// Sets the nativity star's pulse when the frame shows the star's band and the look changed.
export function pulseStar(star: HTMLElement | SVGElement, timeMs: number, band: Band, held: boolean): void {
  const pulse = starPulse(timeMs, held ? STAR_STEPS : 0);
  const opacity = String(pulse.opacity);
  const transform = `scale(${pulse.scale})`;
  if (star.style.opacity === opacity && star.style.transform === transform) return;
  if (!middleIn(star.getBoundingClientRect(), band)) return;
  star.style.opacity = opacity;
  star.style.transform = transform;
}

// The layer's elements the loop reads: the star it pulses and the ground strip the ground pile
// lies on.
export interface ChristmasParts {
  star: { current: SVGSVGElement | null };
  ground: { current: HTMLDivElement | null };
}

export function startSnow(
  canvas: HTMLCanvasElement,
  parts: ChristmasParts,
  reduced = false,
  random: Random = Math.random,
): () => void {
  const field = new SurfaceField(CHRISTMAS_FIELD, random, () => parts.ground.current);
  let flakes: Flake[] = [];
  let clumps: Flake[] = [];

  const resize = (width: number, height: number) => {
    const count = flakeCount(width, height);
    flakes = flakes.slice(0, count);
    while (flakes.length < count) flakes.push(makeFlake(random, width, height, true));
  };

  const frame = ({ ctx, width, height, step, timeMs, band, held }: Frame) => {
    field.scan(timeMs);
    field.measure(width, height);
    field.physics(step, (x, y) => clumps.push(makeClump(random, x, y)));
    field.updateSparkles(step);

    for (let i = 0; i < flakes.length; i++) {
      const flake = flakes[i]!;
      const next = moveFlake(flake, step, timeMs, width);
      const landed = field.tryLand(next.x, flake.y, next.y, snowDeposit(flake.r, false));
      if (landed || next.y > height + 10) flakes[i] = makeFlake(random, width, height, false);
      else {
        flake.x = next.x;
        flake.y = next.y;
      }
    }
    clumps = clumps.filter((clump) => {
      const next = moveFlake(clump, step, timeMs, width);
      clump.vy += CLUMP_GRAVITY * step;
      if (field.tryLand(next.x, clump.y, next.y, snowDeposit(clump.r, true))) return false;
      clump.y = next.y;
      return clump.y <= height + 10 && clump.x >= -10 && clump.x <= width + 10;
    });

    field.drawPiles(ctx, timeMs, band);
    field.drawSparkles(ctx);
    drawFlakes(ctx, [flakes, clumps], band);
    field.eraseOverlays(ctx);

    const star = parts.star.current;
    if (!reduced && star) pulseStar(star, timeMs, band, held);
  };

  return runFrameLoop(canvas, frame, resize);
}
