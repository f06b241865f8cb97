// The shell says when the engine draws no backdrop blur (a window painted without a GPU); the
// root then carries data-backdrop="none", and what floats over the page is drawn opaque.

declare global {
  interface Window {
    __KELO_BACKDROP_BLUR__?: boolean;
  }
}

export function markMissingBackdropBlur(root: HTMLElement = document.documentElement, target: Window = window): void {
  if (target.__KELO_BACKDROP_BLUR__ === false) root.dataset.backdrop = "none";
}
