// The Christmas canvas: piles on the surfaces and the ground, sparkles, flakes and clumps.
import { type Frame, runFrameLoop } from "../frameLoop";
import type { Random } from "../random";
import { flakeCount } from "../rates";
import { SurfaceField } from "../surfaceField";
import { CLUMP_GRAVITY, type Flake, makeClump, makeFlake, moveFlake, snowDeposit } from "./snow";

export const CHRISTMAS_FIELD = {
  pileMax: 12,
  ground: true,
  look: "snow" as const,
  sparkle: { probability: 0.06, threshold: 2.5, arm: 1, swell: 3, colour: "#FFFFFF" },
};

export function startSnow(canvas: HTMLCanvasElement, random: Random = Math.random): () => void {
  const field = new SurfaceField(CHRISTMAS_FIELD, random);
  let flakes: Flake[] = [];
  let clumps: Flake[] = [];

  const resize = (width: number, height: number) => {
    const count = flakeCount(width, height);
    flakes = flakes.slice(0, count);
    while (flakes.length < count) flakes.push(makeFlake(random, width, height, true));
  };

  const frame = ({ ctx, width, height, step, timeMs }: Frame) => {
    field.scan(timeMs);
    field.measure(width, height);
    field.physics(step, (x, y) => clumps.push(makeClump(random, x, y)));
    field.updateSparkles(step);

    flakes = flakes.map((flake) => {
      const next = moveFlake(flake, step, timeMs, width);
      const landed = field.tryLand(next.x, flake.y, next.y, snowDeposit(flake.r, false));
      if (landed || next.y > height + 10) return makeFlake(random, width, height, false);
      flake.x = next.x;
      flake.y = next.y;
      return flake;
    });
    clumps = clumps.filter((clump) => {
      const next = moveFlake(clump, step, timeMs, width);
      clump.vy += CLUMP_GRAVITY * step;
      if (field.tryLand(next.x, clump.y, next.y, snowDeposit(clump.r, true))) return false;
      clump.y = next.y;
      return clump.y <= height + 10 && clump.x >= -10 && clump.x <= width + 10;
    });

    field.drawPiles(ctx, timeMs);
    field.drawSparkles(ctx);
    ctx.fillStyle = "#FFFFFF";
    for (const list of [flakes, clumps]) {
      for (const f of list) {
        ctx.globalAlpha = f.opacity;
        ctx.beginPath();
        ctx.arc(f.x, f.y, f.r, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    ctx.globalAlpha = 1;
    field.eraseOverlays(ctx);
  };

  return runFrameLoop(canvas, frame, resize);
}
