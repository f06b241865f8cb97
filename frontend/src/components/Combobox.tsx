import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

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
export function Combobox({ label, value, title, disabled, children, rootProps, panelClass = "" }: ComboboxProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const close = () => setOpen(false);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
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
      {open ? (
        <div
          data-popover
          class={`kelo-panel absolute left-0 right-0 top-full z-50 mt-1 overflow-hidden rounded-xl p-1 shadow-2xl ${panelClass}`}
        >
          {children(close)}
        </div>
      ) : null}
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
