import { startDragging, toggleMaximizeFromDrag } from "../window/windowControls";

// The strip under the top bar that moves the window; a double click maximises or restores.
export function DragRegion() {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    if (event.detail === 2) void toggleMaximizeFromDrag();
    else void startDragging();
  };
  // biome-ignore lint/a11y/noStaticElementInteractions: a pointer-only strip; the top bar's buttons do the same from the keyboard
  return <div data-kelo-drag-region class="fixed inset-x-0 top-0 z-46 h-12" onMouseDown={onMouseDown} />;
}
