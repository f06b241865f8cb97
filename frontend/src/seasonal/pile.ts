// The settled material on one surface's top edge, in columns 4 pixels wide: its shape under a
// rounded corner, deposits, settling, the drawn height trailing the real one, and shedding.
import { between, type Random } from "./random";

export const COLUMN_WIDTH = 4;
const DEPOSIT_REACH = 5;
const SETTLE_SLOPE = 1.5;
const SETTLE_SHARE = 0.3;

export interface Shed {
  fromLeft: boolean;
  // What each column from the shedding end loses in all.
  amounts: number[];
  duration: number;
  elapsed: number;
  eased: number;
  particles: number;
  released: number;
}

export interface SnowPile {
  h: number[];
  v: number[];
  base: number[];
  cap: number[];
  capSum: number;
  max: number;
  flat: boolean;
  cd: number;
  shed: Shed | null;
  phase: number;
  // The shape the base and cap were computed for.
  width: number;
  leftRadius: number;
  rightRadius: number;
  sweepLeft: boolean;
}

export function columnCount(width: number): number {
  return Math.max(1, Math.ceil(width / COLUMN_WIDTH));
}

// How far a rounded corner of radius r lies below the top line at distance x from its side.
export function cornerDepth(x: number, r: number): number {
  if (r <= 0 || x >= r) return 0;
  return r - Math.sqrt(Math.max(0, r * r - (r - x) * (r - x)));
}

export function cornerFactor(x: number, r: number): number {
  if (r <= 0 || x >= r) return 1;
  return (1 - cornerDepth(x, r) / r) ** 1.3;
}

export function edgeFactor(x: number, width: number): number {
  return Math.min(1, Math.min(x, width - x) / 12);
}

export function shapeColumns(
  width: number,
  leftRadius: number,
  rightRadius: number,
  max: number,
  flat: boolean,
): { base: number[]; cap: number[]; capSum: number } {
  const count = columnCount(width);
  const base: number[] = new Array(count);
  const cap: number[] = new Array(count);
  let capSum = 0;
  for (let u = 0; u < count; u++) {
    const x = ((u + 0.5) * width) / count;
    const fromRight = width - x;
    base[u] = flat ? 0 : Math.max(cornerDepth(x, leftRadius), cornerDepth(fromRight, rightRadius));
    const edge = flat ? 1 : edgeFactor(x, width);
    const c = max * Math.min(cornerFactor(x, leftRadius), cornerFactor(fromRight, rightRadius), edge);
    cap[u] = c;
    capSum += c;
  }
  return { base, cap, capSum };
}

// Column d of the new count takes the old column floor(d × old / new).
export function resample(values: readonly number[], count: number): number[] {
  const old = values.length;
  const out: number[] = new Array(count);
  for (let d = 0; d < count; d++) out[d] = old === 0 ? 0 : (values[Math.floor((d * old) / count)] ?? 0);
  return out;
}

export function makePile(max: number, flat: boolean, random: Random): SnowPile {
  return {
    h: [],
    v: [],
    base: [],
    cap: [],
    capSum: 0,
    max,
    flat,
    cd: between(random, 5, 15),
    shed: null,
    phase: random(),
    width: -1,
    leftRadius: -1,
    rightRadius: -1,
    sweepLeft: true,
  };
}

// Brings the pile to the surface's current width and corners.
export function fitPile(pile: SnowPile, width: number, leftRadius: number, rightRadius: number): void {
  const count = columnCount(width);
  const countChanged = count !== pile.h.length;
  if (countChanged) {
    pile.h = resample(pile.h, count);
    pile.v = resample(pile.v, count);
    pile.shed = null;
  }
  if (
    countChanged ||
    Math.abs(width - pile.width) > 0.5 ||
    Math.abs(leftRadius - pile.leftRadius) > 0.5 ||
    Math.abs(rightRadius - pile.rightRadius) > 0.5
  ) {
    const shape = shapeColumns(width, leftRadius, rightRadius, pile.max, pile.flat);
    pile.base = shape.base;
    pile.cap = shape.cap;
    pile.capSum = shape.capSum;
    pile.width = width;
    pile.leftRadius = leftRadius;
    pile.rightRadius = rightRadius;
    for (let u = 0; u < count; u++) pile.h[u] = Math.min(pile.h[u] ?? 0, pile.cap[u] ?? 0);
  }
}

export function deposit(pile: SnowPile, column: number, amount: number): void {
  const count = pile.h.length;
  for (let j = -DEPOSIT_REACH; j <= DEPOSIT_REACH; j++) {
    const u = column + j;
    if (u < 0 || u >= count) continue;
    pile.h[u] = Math.min(pile.cap[u] ?? 0, (pile.h[u] ?? 0) + amount * Math.exp(-(j * j) / 8));
  }
}

// One sweep of settling, alternating its direction every call, then the caps.
export function relax(pile: SnowPile): void {
  const h = pile.h;
  const count = h.length;
  const step = (i: number) => {
    const d = (h[i] ?? 0) - (h[i + 1] ?? 0);
    if (d > SETTLE_SLOPE) {
      const move = (d - SETTLE_SLOPE) * SETTLE_SHARE;
      h[i] = (h[i] ?? 0) - move;
      h[i + 1] = (h[i + 1] ?? 0) + move;
    } else if (d < -SETTLE_SLOPE) {
      const move = (-d - SETTLE_SLOPE) * SETTLE_SHARE;
      h[i] = (h[i] ?? 0) + move;
      h[i + 1] = (h[i + 1] ?? 0) - move;
    }
  };
  if (pile.sweepLeft) for (let i = 0; i < count - 1; i++) step(i);
  else for (let i = count - 2; i >= 0; i--) step(i);
  pile.sweepLeft = !pile.sweepLeft;
  for (let u = 0; u < count; u++) h[u] = Math.min(h[u] ?? 0, pile.cap[u] ?? 0);
}

export function trail(pile: SnowPile, step: number): void {
  const k = 1 - Math.exp(-3 * step);
  for (let u = 0; u < pile.v.length; u++) {
    const v = pile.v[u] ?? 0;
    pile.v[u] = v + ((pile.h[u] ?? 0) - v) * k;
  }
}

export function fillRatio(pile: SnowPile): number {
  if (pile.capSum <= 0) return 0;
  let sum = 0;
  for (const h of pile.h) sum += h;
  return sum / pile.capSum;
}

export function tallest(values: readonly number[]): number {
  let top = 0;
  for (const v of values) if (v > top) top = v;
  return top;
}

export function columnAt(pile: SnowPile, x: number, left: number): number {
  const count = pile.h.length;
  const u = Math.floor((x - left) / (pile.width / count));
  return Math.min(count - 1, Math.max(0, u));
}

// Counts down to a shed and starts one on a full enough pile; true when one started.
export function maybeStartShed(pile: SnowPile, step: number, random: Random): boolean {
  if (pile.flat || pile.shed) return false;
  pile.cd -= step;
  if (pile.cd > 0 || fillRatio(pile) <= 0.7 || random() >= step * 0.12) return false;
  startShed(pile, random);
  pile.cd = between(random, 8, 18);
  return true;
}

export function startShed(pile: SnowPile, random: Random): Shed {
  const count = pile.h.length;
  const fromLeft = random() < 0.5;
  const length = Math.min(count, 10 + Math.floor(random() * Math.min(40, count * 0.5)));
  const amounts: number[] = [];
  let total = 0;
  for (let k = 0; k < length; k++) {
    const u = fromLeft ? k : count - 1 - k;
    const amount = (pile.h[u] ?? 0) * 0.8 * (1 - k / length);
    amounts.push(amount);
    total += amount;
  }
  const shed: Shed = {
    fromLeft,
    amounts,
    duration: between(random, 1.6, 2.8),
    elapsed: 0,
    eased: 0,
    particles: Math.max(3, Math.min(16, Math.round(total / 3))),
    released: 0,
  };
  pile.shed = shed;
  return shed;
}

// Advances the running shed; answers how many particles it lets go this step.
export function stepShed(pile: SnowPile, step: number): number {
  const shed = pile.shed;
  if (!shed) return 0;
  const count = pile.h.length;
  shed.elapsed += step;
  const p = Math.min(1, shed.elapsed / shed.duration);
  const s = p * p * (3 - 2 * p);
  const share = s - shed.eased;
  shed.eased = s;
  shed.amounts.forEach((amount, k) => {
    const u = shed.fromLeft ? k : count - 1 - k;
    pile.h[u] = Math.max(0, (pile.h[u] ?? 0) - amount * share);
  });
  const due = Math.floor(s * shed.particles);
  const released = due - shed.released;
  shed.released = due;
  if (p >= 1) pile.shed = null;
  return released;
}
