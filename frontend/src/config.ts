// The base address of the maker's service, set once at start from the environment.
let base = "";

export function setApiBaseUrl(url: string): void {
  base = url.replace(/\/+$/, "");
}

export function apiBaseUrl(): string {
  return base;
}

declare const __KELO_WEBSITE_URL__: string;

// The maker's website (profile page, avatars given as site paths).
export function websiteBaseUrl(): string {
  return typeof __KELO_WEBSITE_URL__ === "string" ? __KELO_WEBSITE_URL__ : "https://kelolauncher.com";
}

// The public skin-image service (skin files, heads and body renders by player name), as the
// shell names it; the page knows no other.
let skinImages = "";

export function setSkinImagesUrl(url: string): void {
  skinImages = url.replace(/\/+$/, "");
}

export function skinImagesUrl(): string {
  return skinImages;
}

// The address of `path` at that service; none when the shell named no service, and nothing
// is then asked for.
export function skinImageUrl(path: string): string | null {
  return skinImages ? `${skinImages}${path}` : null;
}
