import type { ComponentChildren } from "preact";
import { CloseButton } from "./CloseButton";
import { ModalLayer, useCloseOnEscape } from "./Layer";

interface DialogProps {
  title: string;
  subtitle?: string;
  // Pixels; the dialog scrolls above 85 % of the window height.
  maxWidth: number;
  onClose: () => void;
  children?: ComponentChildren;
}

// A modal panel over the whole window, drawn at the page's root; the rest of the page is inert
// while it is open. Its close button, Escape and a press outside it close it.
export function Dialog(props: DialogProps) {
  return (
    <ModalLayer>
      <DialogPanel {...props} />
    </ModalLayer>
  );
}

function DialogPanel({ title, subtitle, maxWidth, onClose, children }: DialogProps) {
  useCloseOnEscape(onClose);

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions lint/a11y/useKeyWithClickEvents: a press outside is the pointer's way; Escape is the keyboard's
    <div
      data-dialog-overlay
      class="fixed inset-0 z-[60] flex items-center justify-center bg-black/50 p-4"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        class="kelo-panel kelo-floating max-h-[85vh] outline-none w-full overflow-y-auto rounded-2xl p-6 text-kelo-text shadow-2xl"
        style={{ maxWidth: `${maxWidth}px` }}
      >
        <header class="flex items-start justify-between gap-4">
          <div>
            <h2 class="font-heading text-xl font-bold tracking-wide">{title}</h2>
            {subtitle ? <p class="mt-1 text-sm text-kelo-text-muted">{subtitle}</p> : null}
          </div>
          <CloseButton
            data-dialog-close
            class="rounded-lg p-1 text-kelo-text-muted hover:text-kelo-text"
            onClose={onClose}
          />
        </header>
        {children ? <div class="mt-5">{children}</div> : null}
      </div>
    </div>
  );
}
