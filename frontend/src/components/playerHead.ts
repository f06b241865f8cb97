// Where a player's head picture comes from: the public skin-image and avatar services,
// settings of the build (vite.config.ts); the skin-image service the shell names, when it does.
import { skinImagesUrl } from "../config";

declare const __KELO_LINKS__: { skinImages: string; avatars: string };

const skinImageServiceUrl = () => skinImagesUrl() || __KELO_LINKS__.skinImages;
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
  const skins = skinImageServiceUrl();
  const avatars = avatarServiceUrl();
  if (microsoft && id) {
    const byId = percentEncode(id);
    return [
      `${skins}/avatar/${byId}/${size}`,
      `${avatars}/avatars/${byId}?overlay&size=${size}`,
      `${skins}/avatar/${byName}/${size}`,
    ];
  }
  return [`${skins}/avatar/${byName}/${size}`, `${avatars}/avatars/${byName}?overlay&size=${size}`];
}
