// A modpack file the player chose, sent to the back end in slices, one call at a time: the
// page holds about one slice of the file at once (a whole file in one call costs the web
// engine several times its size). The back end stages the slices in a file and imports from it.
import { invoke } from "../../bridge";

export const UPLOAD_SLICE = 4 << 20;

// Called after each slice with the bytes sent so far and the file's size.
export type UploadProgress = (sent: number, total: number) => void;

export interface UploadOptions {
  onProgress?: UploadProgress;
  // Called once every slice is in, as the import itself begins.
  onImport?: () => void;
  // Aborting it ends the upload at once (the back end removes what it staged), or the import
  // under way (the back end removes what it made, at its next file); the rejection is then the
  // signal's reason. Only an import that has kept its instance before the cancel reached the
  // back end still resolves with the new id.
  signal?: AbortSignal;
  slice?: number;
}

// Resolves with the new instance's id. A slice that fails cancels the upload, so the back end
// removes what it staged; the failure's text is the rejection.
export async function uploadModpack(
  fileName: string,
  file: Blob,
  { onProgress, onImport, signal, slice = UPLOAD_SLICE }: UploadOptions = {},
): Promise<string> {
  signal?.throwIfAborted();
  const uploadId = await invoke("start_modpack_upload", { fileName, fileSize: file.size });
  let cancelled: Promise<unknown> | null = null;
  const cancel = () => {
    cancelled ??= invoke("cancel_modpack_upload", { uploadId }).catch(() => {});
    return cancelled;
  };
  // At once, not after the slice or the file on its way: no import can follow a cancel, and
  // an import under way stops at its next file.
  const onAbort = () => void cancel();
  signal?.addEventListener("abort", onAbort);
  try {
    try {
      for (let offset = 0; offset < file.size; ) {
        signal?.throwIfAborted();
        const end = Math.min(offset + slice, file.size);
        // A Blob argument goes as the call's raw body, read when the call is sent.
        await invoke("append_modpack_upload", { uploadId, offset, chunk: file.slice(offset, end) });
        offset = end;
        onProgress?.(offset, file.size);
      }
      signal?.throwIfAborted();
    } catch (failure) {
      await cancel();
      throw signal?.aborted ? signal.reason : failure;
    }
    onImport?.();
    try {
      return await invoke("import_modpack_upload", { uploadId });
    } catch (failure) {
      throw signal?.aborted ? signal.reason : failure;
    }
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}
