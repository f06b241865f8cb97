// What the skins screen does: save and apply uploads and popular skins, apply saved ones, and
// choose the worn cape. Messages and marks are dropped when the screen closes.
import { errorText, invoke } from "../../bridge";
import type { MinecraftCape, Profile } from "../../bridge/records";
import { t } from "../../i18n";
import { createStore } from "../../stores/createStore";
import { useLauncherStore } from "../../stores/launcherStore";
import { isSlimSkin } from "./skinModel";
import { isSkinPng, popularSkinUrl, preselectedCape, skinNameOf } from "./skinsRules";

interface SkinsData {
  // "upload", a popular player's name or a saved skin's id.
  busy: string | null;
  error: string;
  success: string;
  capesOpen: boolean;
  capes: MinecraftCape[];
  capesLoading: boolean;
  chosenCape: string | null;
  capeSaving: boolean;
  capeError: string;
}

export interface SkinsScreenStore extends SkinsData {
  reset(): void;
  upload(file: File): Promise<void>;
  applyPopular(name: string): Promise<void>;
  applySaved(skinId: string): Promise<void>;
  openCapes(): Promise<void>;
  chooseCape(id: string | null): void;
  saveCape(): Promise<void>;
  closeCapes(): void;
}

const INITIAL: SkinsData = {
  busy: null,
  error: "",
  success: "",
  capesOpen: false,
  capes: [],
  capesLoading: false,
  chosenCape: null,
  capeSaving: false,
  capeError: "",
};

export function selectedProfile(): Profile | null {
  const { state, profiles } = useLauncherStore.getState();
  return profiles.find((p) => p.id === state?.selectedProfileId) ?? null;
}

async function saveAndApplySkin(bytes: Uint8Array, name: string): Promise<void> {
  const profile = selectedProfile();
  if (!profile) throw t("ui.noSkinProfile");
  const slim = await isSlimSkin(bytes);
  const saved = await invoke("add_skin_to_wardrobe", {
    fileBytes: Array.from(bytes),
    name,
    slim,
    profileId: profile.id,
  });
  const launcher = useLauncherStore.getState();
  await launcher.applySkin(profile.id, saved.id);
  await launcher.fetchWardrobe();
}

export const useSkinsScreenStore = createStore<SkinsScreenStore>((set, get) => {
  // Runs one skin action under a busy mark and shows its outcome.
  const run = async (mark: string, action: () => Promise<void>) => {
    set({ busy: mark, error: "", success: "" });
    try {
      await action();
      set({ success: t("ui.skinApplied") });
    } catch (error) {
      set({ error: errorText(error) });
    } finally {
      set({ busy: null });
    }
  };

  return {
    ...INITIAL,

    reset: () => set({ ...INITIAL }),

    async upload(file) {
      if (!selectedProfile()) {
        set({ error: t("ui.noSkinProfile"), success: "" });
        return;
      }
      await run("upload", async () => {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await saveAndApplySkin(bytes, skinNameOf(file.name));
      });
    },

    async applyPopular(name) {
      if (!selectedProfile()) {
        set({ error: t("ui.noSkinProfile"), success: "" });
        return;
      }
      await run(name, async () => {
        let bytes: Uint8Array;
        const address = popularSkinUrl(name);
        if (!address) throw t("ui.skinDownloadFailed");
        try {
          const response = await fetch(address);
          if (!response.ok) throw new Error("status");
          bytes = new Uint8Array(await response.arrayBuffer());
        } catch {
          throw t("ui.skinDownloadFailed");
        }
        if (!isSkinPng(bytes)) throw t("ui.skinNotValid");
        await saveAndApplySkin(bytes, name);
      });
    },

    async applySaved(skinId) {
      const profile = selectedProfile();
      if (!profile) return;
      await run(skinId, () => useLauncherStore.getState().applySkin(profile.id, skinId));
    },

    async openCapes() {
      const profile = selectedProfile();
      if (!profile) return;
      set({ capesOpen: true, capesLoading: true, capeError: "" });
      const capes = await useLauncherStore.getState().getAccountCapes(profile.id);
      const list = Array.isArray(capes) ? capes : [];
      set({ capes: list, chosenCape: preselectedCape(list), capesLoading: false });
    },

    chooseCape: (id) => set({ chosenCape: id }),

    async saveCape() {
      const profile = selectedProfile();
      if (!profile) return;
      set({ capeSaving: true, capeError: "" });
      try {
        await useLauncherStore.getState().setActiveCape(profile.id, get().chosenCape);
        await useLauncherStore.getState().fetchProfiles();
        set({ capesOpen: false });
      } catch (error) {
        set({ capeError: errorText(error) });
      } finally {
        set({ capeSaving: false });
      }
    },

    closeCapes: () => set({ capesOpen: false }),
  };
});
