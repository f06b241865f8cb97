// The base address of the maker's service, set once at start from the environment.
let base = "";

export function setApiBaseUrl(url: string): void {
  base = url.replace(/\/+$/, "");
}

export function apiBaseUrl(): string {
  return base;
}
