// The start-up zoom: large physical screens get a smaller interface.

export function zoomFactor(screenWidth: number, devicePixelRatio: number | undefined): number {
  const ratio = Math.min(devicePixelRatio || 1, 2);
  const physical = Math.round(screenWidth * ratio);
  if (physical >= 3200) return 0.8;
  if (physical >= 2560) return 0.85;
  if (physical >= 2100) return 0.9;
  return 1;
}
