import type { ComponentChildren } from "preact";
import { CloseButton } from "./CloseButton";
import { ModalLayer, useCloseOnEscape } from "./Layer";

interface DialogProps {
  title: string;
  subtitle?: string;
  // Pixels; the body scrolls above 85 % of the window height.
  maxWidth: number;
  onClose: () => void;
  children?: ComponentChildren;
  // The dialog's actions, always in view under the body.
  footer?: ComponentChildren;
}

// A modal panel over the whole window, drawn at the page's root; the rest of the page is inert
// while it is open. Its close button, Escape and a press outside it close it. The header and the
// footer stay in view; only the body between them scrolls.
export function Dialog(props: DialogProps) {
  return (
    <ModalLayer>
      <DialogPanel {...props} />
    </ModalLayer>
  );
}

function DialogPanel({ title, subtitle, maxWidth, onClose, children, footer }: DialogProps) {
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
        class="kelo-panel kelo-floating flex max-h-[85vh] w-full flex-col rounded-2xl py-6 text-kelo-text shadow-2xl outline-none"
        style={{ maxWidth: `${maxWidth}px` }}
      >
        <header class="flex shrink-0 items-start justify-between gap-4 px-6">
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
        {children ? (
          <div data-dialog-body class="mt-5 min-h-0 overflow-y-auto px-6">
            {children}
          </div>
        ) : null}
        {footer ? (
          <div data-dialog-footer class="mt-6 shrink-0 px-6">
            {footer}
          </div>
        ) : null}
      </div>
    </div>
  );
}
