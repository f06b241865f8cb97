// CSS's cubic-bezier(x1, 0, x2, 1) at progress t in [0, 1]: the curve's parameter found by
// bisection on its x, then its y there.
export function cubicEase(x1: number, x2: number, t: number): number {
  const x = (s: number) => 3 * x1 * s * (1 - s) ** 2 + 3 * x2 * s * s * (1 - s) + s ** 3;
  let low = 0;
  let high = 1;
  for (let i = 0; i < 24; i++) {
    const mid = (low + high) / 2;
    if (x(mid) < t) low = mid;
    else high = mid;
  }
  const s = (low + high) / 2;
  return 3 * s * s * (1 - s) + s ** 3;
}
