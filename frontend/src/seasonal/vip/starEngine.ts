// The privileged-account canvas: drifting stars with their constellation lines, flares and
// shooting stars in the free space, two nebula glows, and cyan glow that builds up on surfaces.
import { type Frame, runFrameLoop } from "../frameLoop";
import { deposit } from "../pile";
import { between, type Random } from "../random";
import { flareInterval, glowDepositsPerSecond, shootingStarsPerSecond, starCount } from "../rates";
import { SurfaceField } from "../surfaceField";
import { brightness, drift, makeShootingStar, makeStar, type ShootingStar, STAR_COLOURS, type Star } from "./stars";

export const VIP_FIELD = {
  pileMax: 11,
  ground: false,
  look: "cyan" as const,
  sparkle: { probability: 0.1, threshold: 2, arm: 1.5, swell: 4, colour: "rgba(225, 255, 255, 1)" },
};
const LINKED_STARS = 44;
const LINK_DISTANCE = 170;
const FLARE_LIFE = 1.4;
const SPRITE = 128;

interface GlowDot {
  x: number;
  y: number;
  vy: number;
  age: number;
  size: number;
}

function sprite(rgb: [number, number, number], rays: boolean): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = SPRITE;
  canvas.height = SPRITE;
  const ctx = canvas.getContext("2d");
  if (!ctx) return canvas;
  const c = SPRITE / 2;
  const colour = (a: number) => `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${a})`;
  const glow = ctx.createRadialGradient(c, c, 0, c, c, c);
  glow.addColorStop(0, "#FFFFFF");
  glow.addColorStop(0.08, colour(0.95));
  glow.addColorStop(0.3, colour(0.26));
  glow.addColorStop(1, colour(0));
  ctx.fillStyle = glow;
  ctx.fillRect(0, 0, SPRITE, SPRITE);
  if (rays) {
    for (const horizontal of [true, false]) {
      const ray = horizontal ? ctx.createLinearGradient(0, c, SPRITE, c) : ctx.createLinearGradient(c, 0, c, SPRITE);
      ray.addColorStop(0, colour(0));
      ray.addColorStop(0.5, "rgba(255, 255, 255, 0.9)");
      ray.addColorStop(1, colour(0));
      ctx.fillStyle = ray;
      if (horizontal) ctx.fillRect(0, c - 0.75, SPRITE, 1.5);
      else ctx.fillRect(c - 0.75, 0, 1.5, SPRITE);
    }
  }
  return canvas;
}

export function startStars(canvas: HTMLCanvasElement, reduced: boolean, random: Random = Math.random): () => void {
  const field = new SurfaceField(VIP_FIELD, random);
  const sprites = STAR_COLOURS.map((c) => ({ glow: sprite(c.rgb, false), rays: sprite(c.rgb, true) }));
  let stars: Star[] = [];
  let shooting: ShootingStar[] = [];
  let dots: GlowDot[] = [];
  let flare: { star: Star; age: number } | null = null;
  let flareIn = flareInterval(reduced) ?? Number.POSITIVE_INFINITY;
  let seconds = 0;

  const resize = (width: number, height: number) => {
    const count = starCount(width, height, reduced);
    stars = stars.slice(0, count);
    while (stars.length < count) stars.push(makeStar(random));
  };

  const drawStar = (ctx: CanvasRenderingContext2D, star: Star, x: number, y: number, scale: number, alpha: number) => {
    const b = brightness(star, seconds);
    ctx.globalAlpha = Math.min(1, alpha * (0.28 + 0.72 * star.d) * b);
    if (star.d < 0.55 && scale === 1) {
      const rgb = STAR_COLOURS[star.colour]!.rgb;
      ctx.fillStyle = `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})`;
      ctx.beginPath();
      ctx.arc(x, y, 0.5 + 1.1 * star.d, 0, Math.PI * 2);
      ctx.fill();
      return;
    }
    const image = star.arms ? sprites[star.colour]!.rays : sprites[star.colour]!.glow;
    const size = star.size * (0.9 + 0.1 * b) * scale;
    ctx.drawImage(image, x - size / 2, y - size / 2, size, size);
  };

  const frame = ({ ctx, width, height, step }: Frame) => {
    seconds += step;
    field.scan(seconds * 1000);
    field.measure(width, height);
    field.physics(step, (x, y) =>
      dots.push({ x, y, vy: between(random, 15, 45), age: 0, size: between(random, 2, 3.2) }),
    );
    field.updateSparkles(step);
    for (const s of field.surfaces) {
      let due = glowDepositsPerSecond(s.box.width) * step;
      for (; due > 0; due -= 1) {
        if (due < 1 && random() >= due) break;
        deposit(s.pile, Math.floor(random() * s.pile.h.length), 0.5);
      }
    }

    ctx.save();
    ctx.globalCompositeOperation = "lighter";
    for (let i = 0; i < 2; i++) {
      const cx = (i === 0 ? 0.75 + 0.06 * Math.sin(0.05 * seconds) : 0.5 + 0.06 * Math.sin(0.05 * seconds + 2)) * width;
      const cy =
        (i === 0 ? 0.35 + 0.05 * Math.cos(0.04 * seconds) : 0.72 + 0.05 * Math.cos(0.04 * seconds + 1)) * height;
      const radius = (i === 0 ? 0.5 : 0.6) * Math.max(width, height);
      const alpha = (i === 0 ? 0.05 : 0.04) * (0.8 + 0.2 * Math.sin(0.2 * seconds + i));
      const rgb = i === 0 ? "150, 110, 255" : "30, 150, 255";
      const glow = ctx.createRadialGradient(cx, cy, 0, cx, cy, radius);
      glow.addColorStop(0, `rgba(${rgb}, ${alpha})`);
      glow.addColorStop(1, `rgba(${rgb}, 0)`);
      ctx.fillStyle = glow;
      ctx.fillRect(0, 0, width, height);
    }
    ctx.restore();

    const linked: { x: number; y: number }[] = [];
    for (const star of stars) {
      if (!reduced) drift(star, step);
      const x = star.x * width;
      const y = star.y * height;
      drawStar(ctx, star, x, y, 1, 1);
      if (star.arms && linked.length < LINKED_STARS) linked.push({ x, y });
    }
    ctx.globalAlpha = 1;
    ctx.lineWidth = 0.7;
    for (let k = 0; k < linked.length; k++) {
      const a = linked[k]!;
      const pulse = 0.5 + 0.5 * Math.sin(seconds * 0.4 + 1.7 * k);
      for (let j = k + 1; j < linked.length; j++) {
        const b = linked[j]!;
        const distance = Math.hypot(a.x - b.x, a.y - b.y);
        if (distance >= LINK_DISTANCE) continue;
        ctx.strokeStyle = `rgba(8, 239, 248, ${(1 - distance / LINK_DISTANCE) * 0.22 * pulse})`;
        ctx.beginPath();
        ctx.moveTo(a.x, a.y);
        ctx.lineTo(b.x, b.y);
        ctx.stroke();
      }
    }

    flareIn -= step;
    if (flareIn <= 0) {
      flareIn = flareInterval(reduced) ?? Number.POSITIVE_INFINITY;
      const withRays = stars.filter((s) => s.arms);
      const star = withRays[Math.floor(random() * withRays.length)];
      if (star) flare = { star, age: 0 };
    }
    if (flare) {
      flare.age += step;
      if (flare.age >= FLARE_LIFE) flare = null;
      else {
        const wave = Math.sin((Math.PI * flare.age) / FLARE_LIFE);
        drawStar(ctx, flare.star, flare.star.x * width, flare.star.y * height, 1 + 1.8 * wave, 0.9 * wave);
      }
    }

    if (random() < shootingStarsPerSecond(reduced) * step) shooting.push(makeShootingStar(random, width, height));
    shooting = shooting.filter((s) => {
      s.age += step;
      s.x += s.vx * step;
      s.y += s.vy * step;
      if (s.age >= s.life) return false;
      const speed = Math.hypot(s.vx, s.vy);
      const tail = s.tail * Math.min(1, s.age / 0.25);
      const tx = s.x - (s.vx / speed) * tail;
      const ty = s.y - (s.vy / speed) * tail;
      ctx.globalAlpha = Math.sin((Math.PI * s.age) / s.life);
      const line = ctx.createLinearGradient(tx, ty, s.x, s.y);
      line.addColorStop(0, "rgba(8, 239, 248, 0)");
      line.addColorStop(0.7, "rgba(8, 239, 248, 0.8)");
      line.addColorStop(1, "#FFFFFF");
      ctx.strokeStyle = line;
      ctx.lineWidth = 1.6;
      ctx.beginPath();
      ctx.moveTo(tx, ty);
      ctx.lineTo(s.x, s.y);
      ctx.stroke();
      const head = ctx.createRadialGradient(s.x, s.y, 0, s.x, s.y, 28);
      head.addColorStop(0, "rgba(255, 255, 255, 0.9)");
      head.addColorStop(1, "rgba(8, 239, 248, 0)");
      ctx.fillStyle = head;
      ctx.fillRect(s.x - 28, s.y - 28, 56, 56);
      return true;
    });
    ctx.globalAlpha = 1;
    field.eraseSurfacesAndOverlays(ctx);

    field.drawPiles(ctx, seconds * 1000);
    field.drawSparkles(ctx);
    dots = dots.filter((d) => {
      const y = d.y;
      d.vy += 280 * step;
      d.y += d.vy * step;
      d.age += step;
      if (field.tryLand(d.x, y, d.y, 0.5 * 2.2)) return false;
      if (d.age >= 4 || d.y > height + 20) return false;
      const glow = ctx.createRadialGradient(d.x, d.y, 0, d.x, d.y, d.size * 2);
      glow.addColorStop(0, "rgba(240, 255, 255, 0.95)");
      glow.addColorStop(1, "rgba(8, 239, 248, 0)");
      ctx.fillStyle = glow;
      ctx.fillRect(d.x - d.size * 2, d.y - d.size * 2, d.size * 4, d.size * 4);
      return true;
    });
    field.eraseOverlays(ctx);
  };

  return runFrameLoop(canvas, frame, resize);
}
