// The wardrobe and what the skins screen does with a profile's skin and capes.
import { invoke, invokeOrDefault } from "../../bridge";
import type { MinecraftCape, WardrobeSkin } from "../../bridge/records";
import { feedback, type Slice } from "../../stores/launcher/slice";

export interface WardrobeSlice {
  wardrobe: WardrobeSkin[];
  fetchWardrobe(): Promise<void>;
  applySkin(profileId: string, skinId: string): Promise<void>;
  getAccountCapes(profileId: string): Promise<MinecraftCape[]>;
  setActiveCape(profileId: string, capeId: string | null): Promise<void>;
}

export const wardrobeSlice: Slice<WardrobeSlice> = (set, get) => {
  const { fetchList } = feedback(set, get);
  return {
    wardrobe: [],

    fetchWardrobe: () => fetchList("get_wardrobe", "wardrobe"),

    async applySkin(profileId, skinId) {
      try {
        await invoke("apply_skin", { profileId, skinId });
      } catch (error) {
        console.error("[Kelo State] Failed to apply skin:", error);
        throw error;
      }
      await get().fetchProfiles();
    },

    getAccountCapes: (profileId) => invokeOrDefault("get_account_capes", { profileId }, [] as MinecraftCape[]),

    async setActiveCape(profileId, capeId) {
      try {
        await invoke("set_active_cape", { profileId, capeId: capeId ?? null });
      } catch (error) {
        console.error("[Kelo State] Failed to set active cape:", error);
        throw error;
      }
    },
  };
};
