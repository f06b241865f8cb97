// The arm model of a skin image, read from its pixels: slim skins leave the outer columns of
// the arms transparent.
import { inferModelType, loadSkinToCanvas } from "skinview-utils";

export async function isSlimSkin(bytes: Uint8Array): Promise<boolean> {
  try {
    const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: "image/png" }));
    const canvas = document.createElement("canvas");
    loadSkinToCanvas(canvas, bitmap);
    bitmap.close();
    return inferModelType(canvas) === "slim";
  } catch {
    // An image the page cannot draw keeps the classic arms.
    return false;
  }
}
