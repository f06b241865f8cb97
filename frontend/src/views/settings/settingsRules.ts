// The settings screen's rules: tabs, themes, presets, the resolution fields, Java versions
// and byte sizes.
import type { JavaInstallation, LauncherState, Theme } from "../../bridge/records";

export const SETTINGS_TABS = [
  { id: "appearance", label: "settings.appearance" },
  { id: "features", label: "settings.features" },
  { id: "behavior", label: "settings.behavior" },
  { id: "language", label: "settings.language" },
  { id: "java", label: "settings.javaMemory" },
  { id: "window", label: "settings.window" },
  { id: "hooks", label: "settings.launchHooks" },
  { id: "resources", label: "settings.resources" },
] as const;

export type SettingsTab = (typeof SETTINGS_TABS)[number]["id"];

export interface ThemePreview {
  background: string;
  border: string;
  side: string;
  bars: string;
}

export const THEME_OPTIONS: readonly { value: Theme; label: string; preview: ThemePreview }[] = [
  {
    value: "DARK",
    label: "settings.darkTheme",
    preview: { background: "#0A0B0F", border: "#272A32", side: "#10121B", bars: "#10121B" },
  },
  {
    value: "LIGHT",
    label: "settings.lightTheme",
    preview: { background: "#F4F5F8", border: "#D2D6DF", side: "#E8EAF0", bars: "#FFFFFF" },
  },
  {
    value: "OLED",
    label: "settings.oledTheme",
    preview: { background: "#000000", border: "#242424", side: "#101010", bars: "#050505" },
  },
  {
    value: "SYSTEM",
    label: "settings.systemTheme",
    preview: {
      background: "linear-gradient(135deg, #F4F5F8 50%, #0A0B0F 50%)",
      border: "#272A32",
      side: "transparent",
      bars: "transparent",
    },
  },
];

export const RESOLUTION_PRESETS: readonly { width: number; height: number }[] = [
  { width: 854, height: 480 },
  { width: 1280, height: 720 },
  { width: 1920, height: 1080 },
];

export const AIKAR_FLAGS =
  "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=200 -XX:+UnlockExperimentalVMOptions -XX:+DisableExplicitGC -XX:+AlwaysPreTouch -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 -XX:G1ReservePercent=20 -XX:G1HeapRegionSize=8M";

export const HOOK_VARIABLES = ["$INST_NAME", "$INST_ID", "$INST_DIR", "$INST_MC_DIR", "$INST_JAVA", "$INST_JAVA_ARGS"];

type Resolution = Pick<LauncherState, "screenWidth" | "screenHeight">;

const heightFor = (width: number) => Math.max(1, Math.round((width * 9) / 16));
const widthFor = (height: number) => Math.max(1, Math.round((height * 16) / 9));

// A whole number from 1 up, written in digits only; null for anything else.
export function positiveWholeNumber(text: string): number | null {
  const digits = text.trim();
  if (!/^\d+$/.test(digits)) return null;
  const n = Number(digits);
  return n >= 1 && Number.isSafeInteger(n) ? n : null;
}

// The keys a finished width entry writes; null when the text is no size (the field then shows
// the stored value again).
export function widthTyped(text: string, lock: boolean): Partial<Resolution> | null {
  const width = positiveWholeNumber(text);
  if (width === null) return null;
  return lock ? { screenWidth: width, screenHeight: heightFor(width) } : { screenWidth: width };
}

export function heightTyped(text: string, lock: boolean): Partial<Resolution> | null {
  const height = positiveWholeNumber(text);
  if (height === null) return null;
  return lock ? { screenHeight: height, screenWidth: widthFor(height) } : { screenHeight: height };
}

export function lockSwitched(on: boolean, width: number): Partial<LauncherState> {
  return on ? { lockAspectRatio: true, screenHeight: heightFor(width) } : { lockAspectRatio: false };
}

export function swapped(state: Resolution): Resolution {
  return { screenWidth: state.screenHeight, screenHeight: state.screenWidth };
}

// The major version of a `java -version` text or a plain version: 1.8.0_392 is 8, 17.0.9 is 17.
export function javaMajor(version: string): string {
  const quoted = /version\s*"([^"]*)"/.exec(version);
  const text = quoted?.[1] ?? version;
  if (text.startsWith("1.")) return text.split(".")[1] ?? "";
  return text.split(/[._-]/)[0] ?? "";
}

// The first runtime found of each major version.
export function firstRuntimePerMajor(runtimes: readonly JavaInstallation[]): JavaInstallation[] {
  const seen = new Set<string>();
  return runtimes.filter((runtime) => {
    const major = javaMajor(runtime.version);
    if (seen.has(major)) return false;
    seen.add(major);
    return true;
  });
}

const BYTE_UNITS = ["KB", "MB", "GB", "TB"];

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(1)} ${BYTE_UNITS[unit]}`;
}

// The storage bar's two parts in percent of the largest of the total, their sum and 1.
export function storageBar(total: number, instances: number, cache: number): { instances: number; cache: number } {
  const whole = Math.max(total, instances + cache, 1);
  return { instances: (instances / whole) * 100, cache: (cache / whole) * 100 };
}
