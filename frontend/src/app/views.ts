// The views of the main area and how the top bar switches them.

export const VIEWS = ["dashboard", "content", "screenshots", "skins", "settings"] as const;
export type View = (typeof VIEWS)[number];

// Pressing the shown view's button returns to the dashboard.
export function toggleView(current: View, pressed: View): View {
  return current === pressed ? "dashboard" : pressed;
}
