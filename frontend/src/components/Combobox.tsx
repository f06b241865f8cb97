import type { ComponentChildren } from "preact";
import { createPortal } from "preact/compat";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { usePortalHost } from "./Layer";

interface PanelPlace {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
}

// Below the button, in window coordinates, so that a scrolling dialog does not clip it.
function placeBelow(button: HTMLElement): PanelPlace {
  const rect = button.getBoundingClientRect();
  const top = rect.bottom + 4;
  return { top, left: rect.left, width: rect.width, maxHeight: Math.max(120, window.innerHeight - top - 8) };
}

interface ComboboxProps {
  // Text above the button; also its accessible name.
  label?: string;
  // What the closed button shows.
  value: ComponentChildren;
  title?: string;
  disabled?: boolean;
  // The popover's content; `close` shuts it.
  children: (close: () => void) => ComponentChildren;
  // Extra attributes for the root (for example data-snow-ignore).
  rootProps?: Record<string, string | boolean>;
  panelClass?: string;
}

// A button that opens a popover below it; a press outside it or Escape closes the popover.
// The popover lives at the page's root (in the dialog's layer when opened from a dialog), fixed to
// the window (a panel's backdrop filter would otherwise hold and clip it), and follows the button
// while anything scrolls.
export function Combobox({ label, value, title, disabled, children, rootProps, panelClass = "" }: ComboboxProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<PanelPlace | null>(null);
  const portalHost = usePortalHost();
  const close = () => setOpen(false);

  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const follow = () => button.current && setPlace(placeBelow(button.current));
    follow();
    window.addEventListener("resize", follow);
    window.addEventListener("scroll", follow, true);
    return () => {
      window.removeEventListener("resize", follow);
      window.removeEventListener("scroll", follow, true);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!root.current?.contains(target) && !panel.current?.contains(target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <div ref={root} class="relative min-w-0 flex-1" {...rootProps}>
      {label ? (
        <span class="mb-1.5 block text-xs font-semibold tracking-wide text-kelo-text-muted">{label}</span>
      ) : null}
      <button
        ref={button}
        type="button"
        role="combobox"
        aria-expanded={open}
        aria-haspopup="listbox"
        aria-label={label}
        title={title}
        disabled={disabled}
        class="flex h-11 w-full items-center justify-between gap-2 rounded-xl border border-kelo-border bg-kelo-muted px-3 text-left text-sm text-kelo-text transition-colors hover:border-primary/60 disabled:cursor-not-allowed disabled:opacity-50"
        onClick={() => setOpen((o) => !o)}
      >
        <span class="flex min-w-0 flex-1 items-center gap-2 truncate">{value}</span>
        <svg aria-hidden="true" viewBox="0 0 20 20" class="h-4 w-4 shrink-0 fill-current opacity-60">
          <path d="M5.5 7.5 10 12l4.5-4.5z" />
        </svg>
      </button>
      {open
        ? createPortal(
            <div
              ref={panel}
              data-popover
              {...rootProps}
              class={`kelo-panel kelo-floating fixed z-[80] overflow-y-auto rounded-xl p-1 shadow-2xl ${panelClass}`}
              style={
                place
                  ? {
                      top: `${place.top}px`,
                      left: `${place.left}px`,
                      minWidth: `${place.width}px`,
                      maxHeight: `${place.maxHeight}px`,
                    }
                  : { visibility: "hidden" }
              }
            >
              {children(close)}
            </div>,
            portalHost,
          )
        : null}
    </div>
  );
}

interface ComboboxItemProps {
  selected?: boolean;
  onSelect: () => void;
  title?: string;
  children: ComponentChildren;
}

// One choice of a popover list; the selected one carries a check mark.
export function ComboboxItem({ selected = false, onSelect, title, children }: ComboboxItemProps) {
  return (
    <button
      type="button"
      role="option"
      aria-selected={selected}
      title={title}
      class={`flex w-full items-center gap-2 rounded-lg px-2.5 py-2 text-left text-sm transition-colors hover:bg-kelo-secondary ${selected ? "text-kelo-text" : "text-kelo-text-muted"}`}
      onClick={onSelect}
    >
      <span class="flex min-w-0 flex-1 items-center gap-2 truncate">{children}</span>
      {selected ? (
        <svg
          aria-hidden="true"
          viewBox="0 0 20 20"
          class="h-4 w-4 shrink-0 fill-none stroke-primary"
          stroke-width="2.5"
        >
          <path d="m4.5 10.5 3.5 3.5 7.5-8" />
        </svg>
      ) : null}
    </button>
  );
}
