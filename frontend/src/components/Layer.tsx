// What covers the whole window (dialogs, overlays) is drawn at the page's root, in a host element
// of its own at the end of the body: inside a card, the card's backdrop filter or a transform would
// hold the fixed box to the card. A modal layer is the only thing usable while it is the top one:
// every other child of the body is inert. Popovers go to the layer they are opened from.
import { type ComponentChildren, createContext } from "preact";
import { createPortal } from "preact/compat";
import { useContext, useEffect, useLayoutEffect, useState } from "preact/hooks";

// Modal ranks: a higher rank stays on top of a lower one opened later.
export const DIALOG_RANK = 0;
export const UPDATE_RANK = 10;

interface ModalEntry {
  host: HTMLElement;
  rank: number;
  order: number;
}

const modals: ModalEntry[] = [];
let opened = 0;
// The elements this module made inert, so that only those are released.
const madeInert = new Set<Element>();

function topModal(): ModalEntry | undefined {
  let top: ModalEntry | undefined;
  for (const entry of modals)
    if (!top || entry.rank > top.rank || (entry.rank === top.rank && entry.order > top.order)) top = entry;
  return top;
}

function applyInert(): void {
  for (const element of madeInert) element.removeAttribute("inert");
  madeInert.clear();
  const top = topModal();
  if (top)
    for (const child of document.body.children) {
      if (child === top.host || child.hasAttribute("inert")) continue;
      child.setAttribute("inert", "");
      madeInert.add(child);
    }
}

// Whether `host` is the top modal layer; with no modal open, whether it is null.
export function isTopLayer(host: HTMLElement | null): boolean {
  const top = topModal();
  return top ? top.host === host : true;
}

const FOCUSABLE =
  "a[href], button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex='-1'])";

// Tab and Shift+Tab go round the layer's controls instead of leaving it.
function keepTabInside(event: KeyboardEvent): void {
  if (event.key !== "Tab") return;
  const host = event.currentTarget as HTMLElement;
  const controls = [...host.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => e.getClientRects().length > 0);
  const first = controls[0];
  const last = controls.at(-1);
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement as HTMLElement | null;
  // Backwards from the first control (or from the dialog itself) to the last; forwards from the last to the first.
  const atStart = active === first || !active || !controls.includes(active);
  const wrapTo = event.shiftKey ? (atStart ? last : null) : active === last ? first : null;
  if (!wrapTo) return;
  event.preventDefault();
  wrapTo.focus();
}

const LayerHost = createContext<HTMLElement | null>(null);

// Where a popover of this part of the page goes: the layer it is drawn in, else the body.
export function usePortalHost(): HTMLElement {
  return useContext(LayerHost) ?? document.body;
}

// The layer's host element, or null outside a layer.
export function useLayerHost(): HTMLElement | null {
  return useContext(LayerHost);
}

// Escape runs `onClose` while the layer this is drawn in is the top one; one under another layer
// is out of reach.
export function useCloseOnEscape(onClose: () => void): void {
  const host = useLayerHost();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && isTopLayer(host)) onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);
}

interface ModalLayerProps {
  rank?: number;
  children: ComponentChildren;
}

// Draws its children at the page's root; while it is the top modal layer the rest of the page is
// inert. Focus moves into it when it opens (to its dialog) and back when it closes.
export function ModalLayer({ rank = DIALOG_RANK, children }: ModalLayerProps) {
  const [host] = useState(() => {
    const element = document.createElement("div");
    element.setAttribute("data-layer", "");
    return element;
  });
  useLayoutEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    document.body.append(host);
    const entry = { host, rank, order: ++opened };
    modals.push(entry);
    applyInert();
    if (!host.contains(document.activeElement))
      host.querySelector<HTMLElement>("[role=dialog], [role=alertdialog]")?.focus({ preventScroll: true });
    host.addEventListener("keydown", keepTabInside);
    return () => {
      host.removeEventListener("keydown", keepTabInside);
      modals.splice(modals.indexOf(entry), 1);
      host.remove();
      applyInert();
      if (before?.isConnected && !before.closest("[inert]")) before.focus({ preventScroll: true });
    };
  }, []);
  return <LayerHost.Provider value={host}>{createPortal(children, host)}</LayerHost.Provider>;
}
