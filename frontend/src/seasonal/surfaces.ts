// The page elements on whose top edge particles settle, and the overlays that stay clear.

// `.kelo-panel` is this interface's card; `.hv-card` and `bg-card` serve cards that carry them.
export const SURFACE_SELECTOR =
  '[data-snow-surface], [role="dialog"], [role="alertdialog"], .hv-card, [class~="bg-card"], .kelo-panel';
export const OVERLAY_SELECTOR =
  '[role="dialog"], [role="alertdialog"], [data-popover], [data-slot="dialog-content"], ' +
  '[data-slot="popover-content"], [data-slot="dropdown-menu-content"], [data-slot="select-content"]';
// Buttons stay above the effects: their boxes are kept clear too, so no flake crosses a label.
export const RAISED_SELECTOR = 'button, [role="button"]';
const OVERLAP_LIMIT = 0.82;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function isSurfaceElement(element: Element): boolean {
  if (!element.isConnected || !element.matches(SURFACE_SELECTOR)) return false;
  if (element.closest("[data-snow-ignore]")) return false;
  const style = getComputedStyle(element);
  return style.display !== "none" && style.visibility !== "hidden" && Number.parseFloat(style.opacity) !== 0;
}

export function findSurfaceElements(root: ParentNode = document): Element[] {
  return [...root.querySelectorAll(SURFACE_SELECTOR)].filter(isSurfaceElement);
}

export function findOverlays(root: ParentNode = document): Element[] {
  return [...root.querySelectorAll(OVERLAY_SELECTOR)];
}

export function findRaised(root: ParentNode = document): Element[] {
  return [...root.querySelectorAll(RAISED_SELECTOR)].filter((element) => !element.closest("[data-seasonal-layer]"));
}

// A corner radius as the style gives it ("12px", "50%", "8px 4px"), limited to half the box.
export function cornerRadius(value: string, width: number, height: number): number {
  const first = value.trim().split(/\s+/)[0] ?? "";
  const number = Number.parseFloat(first);
  if (!Number.isFinite(number) || number <= 0) return 0;
  const radius = first.endsWith("%") ? (number / 100) * width : number;
  return Math.min(radius, width / 2, height / 2);
}

// A surface box too small, too high or below the window collects nothing this frame.
export function collects(box: Box, windowHeight: number): boolean {
  return box.width >= 100 && box.height >= 36 && box.top >= 4 && box.top <= windowHeight;
}

// A particle lands on a surface when nothing else covers it at the landing point.
export function landsOn(surface: Element, found: Element | null): boolean {
  return found === null || found === surface || surface.contains(found) || found.contains(surface);
}

function overlapArea(a: Box, b: Box): number {
  const w = Math.min(a.left + a.width, b.left + b.width) - Math.max(a.left, b.left);
  const h = Math.min(a.top + a.height, b.top + b.height) - Math.max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Drops a surface that a later one covers for more than 0.82 of the smaller area, unless either
// of the two is an overlay.
export function dropCovered<T extends { box: Box; overlay: boolean }>(surfaces: readonly T[]): T[] {
  return surfaces.filter((surface, i) => {
    for (let j = i + 1; j < surfaces.length; j++) {
      const later = surfaces[j]!;
      if (surface.overlay || later.overlay) continue;
      const smaller = Math.min(surface.box.width * surface.box.height, later.box.width * later.box.height);
      if (smaller > 0 && overlapArea(surface.box, later.box) / smaller > OVERLAP_LIMIT) return false;
    }
    return true;
  });
}
