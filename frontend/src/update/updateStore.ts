// The update flow: ask the shell's updater for a newer version, download and install it at
// once with its progress in the overlay, then restart. One check at a time; unforced checks
// at most once per 300 s; an update found while a game runs waits until the game has exited.
import { invoke, invokeOrDefault, invokeWithChannel } from "../bridge";
import type { DownloadEvent } from "../bridge/commands";
import { useApiStatusStore } from "../stores/apiStatusStore";
import { createStore } from "../stores/createStore";

export const RECHECK_AFTER_MS = 300_000;
export const RESTART_DELAY_MS = 900;
export const GAME_POLL_MS = 5000;

export type UpdatePhase = "downloading" | "installing" | "restarting" | "error";

export interface UpdateState {
  version: string;
  progress: number;
  phase: UpdatePhase;
  detail?: string;
}

export interface UpdateStore {
  update: UpdateState | null;
  checking: boolean;
  lastCheckStart: number;
  check(force: boolean): Promise<void>;
  // The error phase's button.
  dismiss(): void;
  // The page is going: a running check sets no further state.
  detach(): void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function untilNoGameRuns(attached: () => boolean): Promise<void> {
  while (attached() && (await invokeOrDefault("is_game_running", {}, false))) await sleep(GAME_POLL_MS);
}

export function createUpdateStore() {
  return createStore<UpdateStore>((set, get) => {
    let attached = true;
    const put = (patch: Partial<UpdateStore>) => {
      if (attached) set(patch);
    };
    const patchUpdate = (patch: Partial<UpdateState>) => {
      const update = get().update;
      if (update) put({ update: { ...update, ...patch } });
    };

    return {
      update: null,
      checking: false,
      lastCheckStart: 0,

      async check(force) {
        if (!useApiStatusStore.getState().available) return;
        const { checking, lastCheckStart } = get();
        if (checking) return;
        if (!force && Date.now() - lastCheckStart < RECHECK_AFTER_MS) return;
        put({ checking: true, lastCheckStart: Date.now() });
        let shown = false;
        try {
          const handle = await invoke("plugin:updater|check");
          if (!handle || !attached) return;
          await untilNoGameRuns(() => attached);
          if (!attached) return;
          put({ update: { version: handle.version, progress: 0, phase: "downloading" } });
          shown = true;
          let total = 0;
          let received = 0;
          const onMessage = (message: DownloadEvent) => {
            if (message.event === "Started") {
              total = message.data.contentLength ?? 0;
              patchUpdate({ progress: 0, phase: "downloading" });
            } else if (message.event === "Progress") {
              received += message.data.chunkLength;
              if (total > 0) patchUpdate({ progress: Math.min(100, Math.round((received / total) * 100)) });
            } else if (message.event === "Finished") {
              patchUpdate({ progress: 100, phase: "installing" });
            }
          };
          await invokeWithChannel("plugin:updater|download_and_install", { rid: handle.rid }, onMessage);
          await untilNoGameRuns(() => attached);
          patchUpdate({ phase: "restarting", progress: 100 });
          await sleep(RESTART_DELAY_MS);
          if (!attached) return;
          await invoke("plugin:process|restart");
        } catch (error) {
          console.error("Failed to check for updates", error);
          if (shown) patchUpdate({ phase: "error", detail: String(error) });
        } finally {
          put({ checking: false });
        }
      },

      dismiss: () => put({ update: null }),

      detach() {
        attached = false;
      },
    };
  });
}

export const useUpdateStore = createUpdateStore();
