// Applies the settings that act on the whole window: theme, language, frame, motion, rendering.
import { useEffect } from "preact/hooks";
import { setLocale } from "../i18n";
import type { LauncherState } from "../bridge/records";
import { setDecorations } from "../window/windowControls";
import { localeOf } from "./languages";
import { themeAttribute } from "./theme";

export function useWindowSettings(state: LauncherState | null, systemPrefersDark: boolean): void {
  const root = document.documentElement;
  const loaded = state !== null;

  useEffect(() => {
    root.dataset.theme = themeAttribute(state?.theme, systemPrefersDark);
  }, [state?.theme, systemPrefersDark]);

  useEffect(() => {
    if (state?.language) void setLocale(localeOf(state.language));
  }, [state?.language]);

  useEffect(() => {
    if (loaded) void setDecorations(state.nativeDecorations);
  }, [loaded, state?.nativeDecorations]);

  useEffect(() => {
    root.classList.toggle("reduce-motion", state?.reduceMotion === true);
  }, [state?.reduceMotion]);

  useEffect(() => {
    root.classList.toggle("no-advanced-rendering", loaded && !state.advancedRendering);
  }, [loaded, state?.advancedRendering]);
}
