// Where a player's head picture comes from: the skin-image service the shell names (none
// when it names none) and the avatar service, a setting of the build (vite.config.ts).
import { skinImageUrl } from "../config";

declare const __KELO_LINKS__: { avatars: string };

const avatarServiceUrl = () => __KELO_LINKS__.avatars;

// One path segment: every UTF-8 byte but letters, digits and "-._~" as %XX.
export function percentEncode(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

export interface HeadSource {
  name: string;
  id?: string | null;
  microsoft: boolean;
  skinPng?: string | null;
  size?: number;
}

// A skin carried as a data address is cut on a canvas; everything else is loaded from the
// image services.
export function isSkinDataAddress(skinPng: string | null | undefined): skinPng is string {
  return typeof skinPng === "string" && skinPng.startsWith("data:image/");
}

// The addresses tried in turn; a load error moves to the next.
export function headCandidates({ name, id, microsoft, size = 32 }: HeadSource): string[] {
  const byName = percentEncode(name);
  const avatars = avatarServiceUrl();
  const candidates =
    microsoft && id
      ? [
          skinImageUrl(`/avatar/${percentEncode(id)}/${size}`),
          `${avatars}/avatars/${percentEncode(id)}?overlay&size=${size}`,
          skinImageUrl(`/avatar/${byName}/${size}`),
        ]
      : [skinImageUrl(`/avatar/${byName}/${size}`), `${avatars}/avatars/${byName}?overlay&size=${size}`];
  return candidates.filter((address): address is string => address !== null);
}
