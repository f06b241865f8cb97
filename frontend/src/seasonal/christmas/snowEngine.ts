// The Christmas canvas: piles on the surfaces and the ground, sparkles, flakes and clumps.
import { type Band, type Frame, middleIn, reachesRows, runFrameLoop } from "../frameLoop";
import type { Random } from "../random";
import { flakeCount } from "../rates";
import { SurfaceField } from "../surfaceField";
import { CLUMP_GRAVITY, type Flake, makeClump, makeFlake, moveFlake, snowDeposit } from "./snow";
import { starPulse } from "./star";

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

// Sets the nativity star's pulse step when the frame shows the star's band and the step changed.
export function pulseStar(star: HTMLElement | SVGElement, timeMs: number, band: Band): void {
  const pulse = starPulse(timeMs);
  if (star.dataset.pulseStep === String(pulse.step)) return;
  const box = star.getBoundingClientRect();
  if (!middleIn(box, band)) return;
  star.dataset.pulseStep = String(pulse.step);
  star.style.opacity = pulse.opacity.toFixed(3);
  star.style.transform = `scale(${pulse.scale.toFixed(4)})`;
}

export function startSnow(canvas: HTMLCanvasElement, reduced = false, random: Random = Math.random): () => void {
  const field = new SurfaceField(CHRISTMAS_FIELD, random);
  let flakes: Flake[] = [];
  let clumps: Flake[] = [];
  let star: HTMLElement | SVGElement | null = null;

  const resize = (width: number, height: number) => {
    const count = flakeCount(width, height);
    flakes = flakes.slice(0, count);
    while (flakes.length < count) flakes.push(makeFlake(random, width, height, true));
  };

  const frame = ({ ctx, width, height, step, timeMs, band }: Frame) => {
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

    if (!reduced) {
      if (!star?.isConnected) star = document.querySelector<SVGElement>(".nativity-star");
      if (star) pulseStar(star, timeMs, band);
    }
  };

  return runFrameLoop(canvas, frame, resize);
}
