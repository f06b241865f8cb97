// A modpack file the player chose, sent to the back end in slices, one call at a time: the
// page holds about one slice of the file at once (a whole file in one call costs the web
// engine several times its size). The back end stages the slices in a file and imports from it.
import { invoke } from "../../bridge";

export const UPLOAD_SLICE = 4 << 20;

// Called after each slice with the bytes sent so far and the file's size.
export type UploadProgress = (sent: number, total: number) => void;

// Resolves with the new instance's id. A slice that fails cancels the upload, so the back end
// removes what it staged; the failure's text is the rejection.
export async function uploadModpack(
  fileName: string,
  file: Blob,
  onProgress?: UploadProgress,
  slice = UPLOAD_SLICE,
): Promise<string> {
  const uploadId = await invoke("start_modpack_upload", { fileName, fileSize: file.size });
  try {
    for (let offset = 0; offset < file.size; ) {
      const end = Math.min(offset + slice, file.size);
      // A Blob argument goes as the call's raw body, read when the call is sent.
      await invoke("append_modpack_upload", { uploadId, offset, chunk: file.slice(offset, end) });
      offset = end;
      onProgress?.(offset, file.size);
    }
  } catch (failure) {
    await invoke("cancel_modpack_upload", { uploadId }).catch(() => {});
    throw failure;
  }
  return invoke("import_modpack_upload", { uploadId });
}
