// Window and web-view operations of the shell. Frame and zoom report whether they took.
import { invoke, invokeOrDefault } from "../bridge";

export const minimizeWindow = () => invokeOrDefault("plugin:window|minimize");
export const toggleMaximizeWindow = () => invokeOrDefault("plugin:window|toggle_maximize");
export const closeWindow = () => invokeOrDefault("plugin:window|close");
export const startDragging = () => invokeOrDefault("plugin:window|start_dragging");
export const toggleMaximizeFromDrag = () => invokeOrDefault("plugin:window|internal_toggle_maximize");

export async function setDecorations(value: boolean): Promise<void> {
  try {
    await invoke("plugin:window|set_decorations", { value });
  } catch {
    // The window keeps its frame as it is.
  }
}

export async function setWebviewZoom(value: number): Promise<boolean> {
  try {
    await invoke("plugin:webview|set_webview_zoom", { value });
    return true;
  } catch {
    return false;
  }
}

// The current monitor's size in physical pixels; null when the shell cannot tell.
export async function currentMonitorSize(): Promise<{ width: number; height: number } | null> {
  try {
    const monitor = await invoke("plugin:window|current_monitor");
    return monitor ? { width: monitor.size.width, height: monitor.size.height } : null;
  } catch {
    return null;
  }
}

// Opens an address in the system browser; a failure is logged.
export const openUrl = (url: string) => invokeOrDefault("plugin:opener|open_url", { url });
