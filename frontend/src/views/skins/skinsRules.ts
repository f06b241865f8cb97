// The skins screen's rules: popular players, skin names, PNG sizes, capes and their images.
import type { MinecraftCape } from "../../bridge/records";
import { skinImageUrl } from "../../config";

export const POPULAR_SKINS: readonly { name: string; label: string }[] = [
  "Notch",
  "jeb_",
  "Dinnerbone",
  "Dream",
  "Technoblade",
  "Grian",
  "Mumbo",
  "CaptainSparklez",
].map((name) => ({ name, label: name }));

// The file name less its last extension: my.skin.png is saved as my.skin.
export function skinNameOf(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// Width and height from a PNG's header; null when the bytes are no PNG.
export function pngSize(bytes: Uint8Array): { width: number; height: number } | null {
  if (bytes.length < 24 || PNG_SIGNATURE.some((b, i) => bytes[i] !== b)) return null;
  const header = String.fromCharCode(...bytes.subarray(12, 16));
  if (header !== "IHDR") return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// A skin the game takes: a PNG of 64 × 64, or the older 64 × 32.
export function isSkinPng(bytes: Uint8Array): boolean {
  const size = pngSize(bytes);
  return size !== null && size.width === 64 && (size.height === 64 || size.height === 32);
}

// The worn cape's id, or none.
export function preselectedCape(capes: readonly MinecraftCape[]): string | null {
  return capes.find((c) => c.state === "ACTIVE")?.id ?? null;
}

// A cape image as the account service sends it (bare base64) or as an image address.
export function imageAddress(text: string | null | undefined): string | null {
  if (!text) return null;
  if (/^(data:|https?:|blob:)/.test(text)) return text;
  return `data:image/png;base64,${text}`;
}

export function capeImage(cape: MinecraftCape | undefined): string | null {
  if (!cape) return null;
  return imageAddress(cape.base64) ?? imageAddress(cape.url);
}

// A popular player's skin file and body render; none without a skin-image service.
export const popularSkinUrl = (name: string) => skinImageUrl(`/skin/${encodeURIComponent(name)}`);
export const popularBodyUrl = (name: string) => skinImageUrl(`/body/${encodeURIComponent(name)}/right`);
