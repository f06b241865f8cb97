// Painting on the processor the engine draws no backdrop blur; the root then carries
// data-backdrop="none", and what floats over the page is drawn opaque (styles/index.css).
import { paintsOnProcessor } from "../window/painting";

export function markMissingBackdropBlur(
  root: HTMLElement = document.documentElement,
  processor: boolean = paintsOnProcessor(),
): void {
  if (processor) root.dataset.backdrop = "none";
}
