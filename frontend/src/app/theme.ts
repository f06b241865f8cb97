// The palette the root element carries for the settings' theme.
import type { Theme } from "../bridge/records";

export type ThemeAttribute = "dark" | "light" | "oled";

export function themeAttribute(theme: Theme | undefined, systemPrefersDark: boolean): ThemeAttribute {
  switch (theme) {
    case "LIGHT":
      return "light";
    case "OLED":
      return "oled";
    case "SYSTEM":
      return systemPrefersDark ? "dark" : "light";
    default:
      return "dark";
  }
}
