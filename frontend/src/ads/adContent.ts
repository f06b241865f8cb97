// What the advertising frames show: the maker's HTML, fetched at most once per page life
// and shared by both frames, else the built-in page that loads the advertising network's
// placement.
import { apiBaseUrl } from "../config";

declare const __KELO_AD_SCRIPT_HOST__: string;
declare const __KELO_AD_PLACEMENT_KEY__: string;

export const AD_WIDTH = 160;
export const AD_HEIGHT = 300;
export const AD_MIN_PAGE_WIDTH = 1560;

const setting = (value: unknown) => (typeof value === "string" ? value : "");

// The settings go into script text, so only their exact forms are used.
export function builtInAdPage(
  host: string = setting(typeof __KELO_AD_SCRIPT_HOST__ === "string" ? __KELO_AD_SCRIPT_HOST__ : ""),
  key: string = setting(typeof __KELO_AD_PLACEMENT_KEY__ === "string" ? __KELO_AD_PLACEMENT_KEY__ : ""),
): string {
  const style = "<style>html,body{margin:0;padding:0;background:transparent;overflow:hidden}</style>";
  const usable = /^[0-9a-f]{32}$/.test(key) && /^https:\/\/[a-z0-9.-]+(:\d+)?$/.test(host);
  const scripts = usable
    ? `<script>atOptions={"key":"${key}","format":"iframe","height":${AD_HEIGHT},"width":${AD_WIDTH},"params":{}};</script>` +
      `<script src="${host}/22/${key}"></script>`
    : "";
  return `<!DOCTYPE html><html><head><meta charset="utf-8">${style}</head><body>${scripts}</body></html>`;
}

let shared: Promise<string> | null = null;

// The maker's HTML, or an empty text for a failure status or a failed request.
export function sharedAdHtml(): Promise<string> {
  shared ??= (async () => {
    try {
      const response = await fetch(`${apiBaseUrl()}/launcher/ad/160x300`, { method: "GET", cache: "no-store" });
      return response.ok ? await response.text() : "";
    } catch {
      return "";
    }
  })();
  return shared;
}

// Tests start each page life afresh.
export function forgetSharedAdHtml(): void {
  shared = null;
}
