// The screenshots screen's list, read once per opening of the view.
import { invokeOrDefault } from "../../bridge";
import type { ScreenshotInfo } from "../../bridge/records";
import { createStore } from "../../stores/createStore";

export const SCREENSHOTS_PAGE_SIZE = 8;

interface ScreenshotsState {
  list: ScreenshotInfo[];
  loading: boolean;
  page: number;
  opened: ScreenshotInfo | null;
  load(): Promise<void>;
  // Drops a load still under way; its answer lands nowhere.
  close(): void;
  setPage(page: number): void;
  open(item: ScreenshotInfo | null): void;
}

let loadSeq = 0;

export const useScreenshotsStore = createStore<ScreenshotsState>((set) => ({
  list: [],
  loading: true,
  page: 1,
  opened: null,

  async load() {
    const seq = ++loadSeq;
    set({ list: [], loading: true, page: 1, opened: null });
    const list = await invokeOrDefault("list_screenshots", {}, [] as ScreenshotInfo[]);
    if (seq !== loadSeq) return;
    set({ list: Array.isArray(list) ? list : [], page: 1, loading: false });
  },

  close() {
    loadSeq++;
    set({ list: [], loading: true, page: 1, opened: null });
  },

  setPage: (page) => set({ page }),
  open: (opened) => set({ opened }),
}));

export function caption(item: Pick<ScreenshotInfo, "instanceId" | "fileName">): string {
  return item.instanceId === "root" ? item.fileName : `${item.instanceId} · ${item.fileName}`;
}
