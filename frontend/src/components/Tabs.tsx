import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

interface Tab<T extends string> {
  id: T;
  label: string;
}

interface TabsProps<T extends string> {
  tabs: readonly Tab<T>[];
  active: T;
  onChange: (id: T) => void;
  label: string;
}

const DRAG_THRESHOLD_PX = 4;
const FADE_EDGE_PX = 8;
// The fades' width: the chosen tab is kept this far inside an edge with more beyond it.
const FADE_WIDTH_PX = 40;

// One row of tabs that scrolls sideways when narrow. A mouse drags it; the click that ends
// a drag is swallowed. A fade marks each edge with more to scroll to. The chosen tab is
// scrolled into the row whole.
export function Tabs<T extends string>({ tabs, active, onChange, label }: TabsProps<T>) {
  const row = useRef<HTMLDivElement>(null);
  const drag = useRef<{ x: number; scroll: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);
  const [fades, setFades] = useState({ left: false, right: false });

  const measure = () => {
    const el = row.current;
    if (!el) return;
    const left = el.scrollLeft > FADE_EDGE_PX;
    const right = el.scrollWidth - el.clientWidth - el.scrollLeft > FADE_EDGE_PX;
    setFades((f) => (f.left === left && f.right === right ? f : { left, right }));
  };

  const reveal = () => {
    const el = row.current;
    const tab = el?.querySelector<HTMLElement>('[aria-selected="true"]');
    if (el && tab) {
      const box = el.getBoundingClientRect();
      const shown = tab.getBoundingClientRect();
      if (shown.left < box.left + FADE_WIDTH_PX) el.scrollLeft -= box.left + FADE_WIDTH_PX - shown.left;
      else if (shown.right > box.right - FADE_WIDTH_PX) el.scrollLeft += shown.right - (box.right - FADE_WIDTH_PX);
    }
    measure();
  };

  useLayoutEffect(measure, [tabs.length]);
  useLayoutEffect(reveal, [active]);
  useEffect(() => {
    window.addEventListener("resize", reveal);
    return () => window.removeEventListener("resize", reveal);
  }, []);

  const onPointerDown = (event: PointerEvent) => {
    if (event.pointerType !== "mouse" || event.button !== 0 || !row.current) return;
    drag.current = { x: event.clientX, scroll: row.current.scrollLeft, moved: false };
  };
  const onPointerMove = (event: PointerEvent) => {
    const d = drag.current;
    const el = row.current;
    if (!d || !el) return;
    const dx = event.clientX - d.x;
    if (!d.moved && Math.abs(dx) > DRAG_THRESHOLD_PX) {
      d.moved = true;
      el.setPointerCapture?.(event.pointerId);
    }
    if (d.moved) el.scrollLeft = d.scroll - dx;
  };
  const onPointerEnd = () => {
    if (drag.current?.moved) swallowClick.current = true;
    drag.current = null;
  };
  const onClickCapture = (event: MouseEvent) => {
    if (!swallowClick.current) return;
    swallowClick.current = false;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div class="relative">
      <div
        ref={row}
        role="tablist"
        aria-label={label}
        data-tab-row
        class="flex gap-2 overflow-x-auto rounded-2xl border border-kelo-border bg-kelo-muted p-1.5 select-none [scrollbar-width:none]"
        onScroll={measure}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onClickCapture={onClickCapture}
      >
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            data-tab={tab.id}
            aria-selected={tab.id === active}
            onClick={() => onChange(tab.id)}
            class={`shrink-0 whitespace-nowrap rounded-xl px-4 py-2 text-sm font-semibold transition-colors ${
              tab.id === active ? "bg-[#9F0C0C] text-[#fff]" : "text-kelo-text-muted hover:text-kelo-text"
            }`}
          >
            {tab.label}
          </button>
        ))}
      </div>
      {fades.left ? (
        <span
          data-fade="left"
          class="pointer-events-none absolute inset-y-0 left-0 w-10 rounded-l-2xl bg-gradient-to-r from-[#9f0c0c]/60 to-transparent"
        />
      ) : null}
      {fades.right ? (
        <span
          data-fade="right"
          class="pointer-events-none absolute inset-y-0 right-0 w-10 rounded-r-2xl bg-gradient-to-l from-[#9f0c0c]/60 to-transparent"
        />
      ) : null}
    </div>
  );
}
