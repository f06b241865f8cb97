// The game versions and instances, the selected one, and an instance's folder.
import { invokeOrDefault } from "../../bridge";
import type { GameVersionEntry } from "../../bridge/records";
import { feedback, type Slice } from "./slice";

export interface VersionsSlice {
  versions: GameVersionEntry[];
  fetchVersions(): Promise<void>;
  selectVersion(id: string): Promise<void>;
  openVersionFolder(versionId: string): Promise<void>;
  deleteInstance(versionId: string): Promise<void>;
}

export const versionsSlice: Slice<VersionsSlice> = (set, get) => {
  const { fetchList, change, patchState } = feedback(set, get);
  return {
    versions: [],

    fetchVersions: () => fetchList("get_versions", "versions"),

    selectVersion: (id) => change("select_version", { id }, (s) => ({ ...s, selectedVersionId: id })),

    async openVersionFolder(versionId) {
      await invokeOrDefault("open_version_folder", { versionId });
    },

    async deleteInstance(versionId) {
      await invokeOrDefault("delete_instance", { versionId });
      await get().fetchVersions();
      if (get().state?.selectedVersionId === versionId) patchState({ selectedVersionId: null });
    },
  };
};
