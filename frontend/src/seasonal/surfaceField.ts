// What the three layers share: the current surfaces with their piles, the overlays, the pile
// physics, landing, sparkles, and drawing the piles and erasing the overlays.
import { type Band, reachesRows, roundedRect } from "./frameLoop";
import {
  columnAt,
  deposit,
  fitPile,
  makePile,
  maybeStartShed,
  relax,
  type SnowPile,
  stepShed,
  tallest,
  trail,
} from "./pile";
import type { Random } from "./random";
import {
  type Box,
  collects,
  cornerRadius,
  dropCovered,
  findOverlays,
  findRaised,
  findSurfaceElements,
  landsOn,
} from "./surfaces";

export const SCAN_INTERVAL_MS = 400;
const SPARKLE_LIFE = 0.7;

export type PileLook = "snow" | "gold" | "cyan";

export interface FieldStyle {
  pileMax: number;
  ground: boolean;
  look: PileLook;
  sparkle: { probability: number; threshold: number; arm: number; swell: number; colour: string };
}

export interface Surface {
  element: Element | null;
  box: Box;
  pile: SnowPile;
  overlay: boolean;
  leftRadius: number;
  rightRadius: number;
}

interface Remembered {
  element: Element;
  leftRadius: string;
  rightRadius: string;
  overlay: boolean;
}

interface Sparkle {
  x: number;
  y: number;
  age: number;
}

const FILLS: Record<PileLook, [number, string][]> = {
  snow: [
    [0, "#FFFFFF"],
    [1, "#CFE0F7"],
  ],
  gold: [
    [0, "#FFF6C2"],
    [0.45, "#FFC93C"],
    [1, "#D98400"],
  ],
  cyan: [
    [0, "#C9FDFF"],
    [0.45, "#08EFF8"],
    [1, "#04A3AD"],
  ],
};

const HIGHLIGHTS = {
  gold: { base: "#FFD24A", light: "#FFFBE0", glow: "rgba(255, 196, 70, 0.9)" },
  cyan: { base: "#08EFF8", light: "#F0FFFF", glow: "rgba(8, 239, 248, 0.9)" },
};

// The stops of the moving highlight band over a surface's width, as fractions.
export function highlightStops(timeMs: number, phase: number): { at: number; light: boolean }[] {
  const s = ((timeMs * 0.00035 + phase) % 1.5) - 0.25;
  const stops = [
    { at: 0, light: false },
    { at: s - 0.12, light: false },
    { at: s, light: true },
    { at: s + 0.12, light: false },
    { at: 1, light: false },
  ];
  return stops.filter((stop) => stop.at >= 0 && stop.at <= 1).sort((a, b) => a.at - b.at);
}

// The boxes of elements still in the page, with the top-left radius they had at the scan; those
// with no area or outside the window are left out.
interface Kept {
  element: Element;
  radius: string;
}

function keep(elements: Element[]): Kept[] {
  return elements.map((element) => ({ element, radius: getComputedStyle(element).borderTopLeftRadius }));
}

function measureBoxes(kept: Kept[], width: number, height: number): { box: Box; radius: number }[] {
  const boxes: { box: Box; radius: number }[] = [];
  for (const { element, radius } of kept) {
    if (!element.isConnected) continue;
    const rect = element.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) continue;
    if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= width || rect.top >= height) continue;
    const box = { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
    boxes.push({ box, radius: cornerRadius(radius, box.width, box.height) });
  }
  return boxes;
}

export class SurfaceField {
  surfaces: Surface[] = [];
  overlays: { box: Box; radius: number }[] = [];
  // The buttons' boxes, kept clear as the overlays are.
  raised: { box: Box; radius: number }[] = [];
  private remembered: Remembered[] = [];
  private overlayElements: Kept[] = [];
  private raisedElements: Kept[] = [];
  private piles = new WeakMap<Element, SnowPile>();
  private ground: SnowPile;
  private sparkles: Sparkle[] = [];
  private lastScan = Number.NEGATIVE_INFINITY;

  // `groundElement` gives the element whose top the ground pile lies on, when the style has one.
  constructor(
    private readonly style: FieldStyle,
    private readonly random: Random,
    private readonly groundElement: () => Element | null = () => null,
  ) {
    this.ground = makePile(16, true, random);
  }

  // The element list, every 400 ms, with each element's top corner radii.
  scan(timeMs: number): void {
    if (timeMs - this.lastScan < SCAN_INTERVAL_MS) return;
    this.lastScan = timeMs;
    this.remembered = findSurfaceElements().map((element) => {
      const css = getComputedStyle(element);
      const overlay = element.matches('[role="dialog"], [role="alertdialog"]');
      return { element, leftRadius: css.borderTopLeftRadius, rightRadius: css.borderTopRightRadius, overlay };
    });
    this.overlayElements = keep(findOverlays());
    this.raisedElements = keep(findRaised());
  }

  // Every frame: each remembered box measured again, the ground first.
  measure(width: number, height: number): void {
    const list: Surface[] = [];
    if (this.style.ground) {
      const ground = this.groundElement();
      const top = ground ? ground.getBoundingClientRect().top : height - 34;
      const box = { left: 0, top, width, height: height - top };
      fitPile(this.ground, width, 0, 0);
      list.push({ element: null, box, pile: this.ground, overlay: false, leftRadius: 0, rightRadius: 0 });
    }
    for (const r of this.remembered) {
      if (!r.element.isConnected) continue;
      const rect = r.element.getBoundingClientRect();
      const box = { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
      if (!collects(box, height)) continue;
      const leftRadius = cornerRadius(r.leftRadius, box.width, box.height);
      const rightRadius = cornerRadius(r.rightRadius, box.width, box.height);
      let pile = this.piles.get(r.element);
      if (!pile) {
        pile = makePile(this.style.pileMax, false, this.random);
        this.piles.set(r.element, pile);
      }
      fitPile(pile, box.width, leftRadius, rightRadius);
      list.push({ element: r.element, box, pile, overlay: r.overlay, leftRadius, rightRadius });
    }
    this.surfaces = dropCovered(list);
    this.overlays = measureBoxes(this.overlayElements, width, height);
    this.raised = measureBoxes(this.raisedElements, width, height);
  }

  // Settling, shedding and trailing; onShed gets each released particle's start point.
  physics(step: number, onShed: (x: number, y: number) => void): void {
    for (const s of this.surfaces) {
      const pile = s.pile;
      relax(pile);
      if (s.element) {
        maybeStartShed(pile, step, this.random);
        const shed = pile.shed;
        const released = stepShed(pile, step);
        if (shed && released > 0) {
          const end = shed.fromLeft ? 0 : pile.h.length - 1;
          const x = shed.fromLeft ? s.box.left - 2 : s.box.left + s.box.width + 2;
          for (let i = 0; i < released; i++) {
            const y = s.box.top + (pile.base[end] ?? 0) / 2 + this.random() * 6;
            onShed(x + (this.random() * 4 - 2), y);
          }
        }
      }
      trail(pile, step);
    }
  }

  // The surface a particle falling from y to nextY at x lands on, with its pile column.
  landing(x: number, y: number, nextY: number): { surface: Surface; column: number } | null {
    for (const surface of this.surfaces) {
      const { box, pile } = surface;
      if (x < box.left + 2 || x > box.left + box.width - 2) continue;
      const column = columnAt(pile, x, box.left);
      const base = pile.base[column] ?? 0;
      const line = box.top + base - (pile.v[column] ?? 0);
      if (!(y <= line && line <= nextY)) continue;
      if (surface.element && !landsOn(surface.element, document.elementFromPoint(x, box.top + base + 3))) continue;
      return { surface, column };
    }
    return null;
  }

  // Lands a particle when it reaches a surface, depositing the amount; true when it landed.
  tryLand(x: number, y: number, nextY: number, amount: number): boolean {
    const hit = this.landing(x, y, nextY);
    if (!hit) return false;
    deposit(hit.surface.pile, hit.column, amount);
    return true;
  }

  updateSparkles(step: number): void {
    for (const s of this.sparkles) s.age += step;
    this.sparkles = this.sparkles.filter((s) => s.age < SPARKLE_LIFE);
    const { probability, threshold } = this.style.sparkle;
    if (this.surfaces.length === 0 || this.random() >= probability) return;
    const surface = this.surfaces[Math.floor(this.random() * this.surfaces.length)]!;
    const pile = surface.pile;
    const u = Math.floor(this.random() * pile.v.length);
    const v = pile.v[u] ?? 0;
    if (v <= threshold) return;
    const columnWidth = surface.box.width / pile.v.length;
    this.sparkles.push({
      x: surface.box.left + (u + 0.5) * columnWidth,
      y: surface.box.top + (pile.base[u] ?? 0) - v - 1,
      age: 0,
    });
  }

  // The piles that reach into the band (all of them without one).
  drawPiles(ctx: CanvasRenderingContext2D, timeMs: number, band?: Band): void {
    for (const surface of this.surfaces) {
      const { top, height } = surface.box;
      // A pile stands on its surface's top edge, its line up to 3 px wide around it.
      if (band && !reachesRows(top - tallest(surface.pile.v) - 4, top + height, band)) continue;
      this.drawPile(ctx, surface, timeMs);
    }
  }

  private drawPile(ctx: CanvasRenderingContext2D, surface: Surface, timeMs: number): void {
    const { pile, box } = surface;
    const v = pile.v;
    const D = tallest(v);
    if (D < 0.05) return;
    const count = v.length;
    const columnWidth = box.width / count;
    const upper = (i: number) => {
      const smoothed = ((v[Math.max(0, i - 1)] ?? 0) + 2 * (v[i] ?? 0) + (v[Math.min(count - 1, i + 1)] ?? 0)) / 4;
      return box.top + (pile.base[i] ?? 0) - smoothed;
    };
    const line = new Path2D();
    for (let i = 0; i < count; i++) {
      const x = box.left + (i + 0.5) * columnWidth;
      if (i === 0) line.moveTo(x, upper(i));
      else line.lineTo(x, upper(i));
    }
    const shape = new Path2D(line);
    for (let i = count - 1; i >= 0; i--)
      shape.lineTo(box.left + (i + 0.5) * columnWidth, box.top + (pile.base[i] ?? 0));
    shape.closePath();

    ctx.save();
    ctx.globalAlpha = Math.min(1, D / 1.5);
    const fill = ctx.createLinearGradient(0, box.top - D, 0, box.top + 4);
    for (const [at, colour] of FILLS[this.style.look]) fill.addColorStop(at, colour);
    ctx.fillStyle = fill;
    ctx.fill(shape);
    if (this.style.look === "snow") {
      ctx.strokeStyle = "rgba(255, 255, 255, 0.95)";
      ctx.lineWidth = 1;
    } else {
      const colours = HIGHLIGHTS[this.style.look];
      const band = ctx.createLinearGradient(box.left, 0, box.left + box.width, 0);
      for (const stop of highlightStops(timeMs, pile.phase))
        band.addColorStop(stop.at, stop.light ? colours.light : colours.base);
      // The glow as a wide faint line under the thin one: a shadow blur costs too much per frame.
      ctx.strokeStyle = colours.glow;
      ctx.globalAlpha *= 0.3;
      ctx.lineWidth = 6;
      ctx.stroke(line);
      ctx.globalAlpha = Math.min(1, D / 1.5);
      ctx.strokeStyle = band;
      ctx.lineWidth = 1.6;
    }
    ctx.stroke(line);
    ctx.restore();
  }

  drawSparkles(ctx: CanvasRenderingContext2D): void {
    const { arm, swell, colour } = this.style.sparkle;
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.lineWidth = 1;
    for (const s of this.sparkles) {
      const wave = Math.sin((Math.PI * s.age) / SPARKLE_LIFE);
      const a = arm + swell * wave;
      ctx.globalAlpha = Math.max(0, wave);
      ctx.beginPath();
      ctx.moveTo(s.x - a, s.y);
      ctx.lineTo(s.x + a, s.y);
      ctx.moveTo(s.x, s.y - a);
      ctx.lineTo(s.x, s.y + a);
      ctx.stroke();
    }
    ctx.restore();
  }

  // Nothing stays drawn inside a dialog, popover, menu or list, nor over a button.
  eraseOverlays(ctx: CanvasRenderingContext2D): void {
    if (this.overlays.length === 0 && this.raised.length === 0) return;
    ctx.save();
    ctx.globalCompositeOperation = "destination-out";
    ctx.beginPath();
    for (const o of [...this.overlays, ...this.raised])
      roundedRect(ctx, o.box.left, o.box.top, o.box.width, o.box.height, o.radius);
    ctx.fill();
    ctx.restore();
  }

  // The star layer keeps its sky out of every surface (with its larger top radius) and overlay.
  eraseSurfacesAndOverlays(ctx: CanvasRenderingContext2D): void {
    ctx.save();
    ctx.globalCompositeOperation = "destination-out";
    ctx.beginPath();
    for (const s of this.surfaces) {
      if (!s.element) continue;
      const r = Math.max(s.leftRadius, s.rightRadius);
      roundedRect(ctx, s.box.left, s.box.top, s.box.width, s.box.height, r);
    }
    for (const o of this.overlays) roundedRect(ctx, o.box.left, o.box.top, o.box.width, o.box.height, o.radius);
    ctx.fill();
    ctx.restore();
  }
}
