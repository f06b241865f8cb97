import { CloseButton } from "../../../components/CloseButton";
import { ModalLayer, useCloseOnEscape } from "../../../components/Layer";
import type { ScreenshotInfo } from "../../../bridge/records";

interface ViewerProps {
  item: ScreenshotInfo;
  onClose: () => void;
}

// The opened screenshot over the whole window, the top bar included (drawn at the page's root, the
// rest inert). It takes the focus as a dialog does; Escape, its close button and a press outside
// the image close it.
export function ScreenshotViewer(props: ViewerProps) {
  return (
    <ModalLayer>
      <ViewerPanel {...props} />
    </ModalLayer>
  );
}

function ViewerPanel({ item, onClose }: ViewerProps) {
  useCloseOnEscape(onClose);
  return (
    // biome-ignore lint/a11y/useKeyWithClickEvents: a press outside is the pointer's way; Escape is the keyboard's
    <div
      data-screenshot-viewer
      role="dialog"
      aria-modal="true"
      aria-label={item.fileName}
      tabIndex={-1}
      class="fixed inset-0 z-[60] flex items-center justify-center bg-black/85 outline-none"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      {/* The close button stands below the top bar, clear of the window's own buttons, and the
          picture clear of the close button. */}
      <img
        src={item.dataUrl}
        alt={item.fileName}
        class="max-h-[calc(100vh-144px)] max-w-[calc(100vw-144px)] object-contain"
      />
      <CloseButton
        data-viewer-close
        class="absolute top-[72px] right-4 rounded-full bg-black/60 p-2 text-white hover:bg-primary"
        onClose={onClose}
      />
    </div>
  );
}
