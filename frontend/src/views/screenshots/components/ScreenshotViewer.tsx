import { CloseButton } from "../../../components/CloseButton";
import { ModalLayer } from "../../../components/Layer";
import type { ScreenshotInfo } from "../../../bridge/records";

// The opened screenshot over the whole window, the top bar included (drawn at the page's root, the
// rest inert); a press outside the image closes it.
export function ScreenshotViewer({ item, onClose }: { item: ScreenshotInfo; onClose: () => void }) {
  return (
    <ModalLayer>
      {/* biome-ignore lint/a11y/noStaticElementInteractions lint/a11y/useKeyWithClickEvents: the close button is the keyboard's way */}
      <div
        data-screenshot-viewer
        class="fixed inset-0 z-[60] flex items-center justify-center bg-black/85"
        onClick={(event) => {
          if (event.target === event.currentTarget) onClose();
        }}
      >
        <img src={item.dataUrl} alt={item.fileName} class="max-h-[88vh] max-w-[90vw] object-contain" />
        <CloseButton
          data-viewer-close
          class="absolute top-4 right-4 rounded-full bg-black/60 p-2 text-white hover:bg-primary"
          onClose={onClose}
        />
      </div>
    </ModalLayer>
  );
}
