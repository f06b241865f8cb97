// Each view's module, loaded the first time the view is shown; the dashboard, shown at
// start, comes with the main bundle.
import type { ComponentType } from "preact";
import { lazy } from "preact/compat";
import type { View } from "../app/views";
import { DashboardView } from "./dashboard/DashboardView";
import type { ViewProps } from "./viewProps";

export const viewComponents: Record<View, ComponentType<ViewProps>> = {
  dashboard: DashboardView,
  content: lazy(() => import("./content/ContentView").then((m) => ({ default: m.ContentView }))),
  screenshots: lazy(() => import("./screenshots/ScreenshotsView").then((m) => ({ default: m.ScreenshotsView }))),
  skins: lazy(() => import("./skins/SkinsView").then((m) => ({ default: m.SkinsView }))),
  settings: lazy(() => import("./settings/SettingsView").then((m) => ({ default: m.SettingsView }))),
};
