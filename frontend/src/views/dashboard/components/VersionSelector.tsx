import { useState } from "preact/hooks";
import { Combobox, ComboboxItem } from "../../../components/Combobox";
import { PopPresence } from "../../../components/PopPresence";
import { useTranslation } from "../../../i18n";
import { useLauncherStore } from "../../../stores/launcherStore";
import { entryLabel, typeLabel, versionGroups } from "../versionGroups";
import { CreateInstanceDialog } from "./CreateInstanceDialog";
import { InstanceActions } from "./InstanceActions";

// Picks the installed instance or downloadable version to play, with a search.
export function VersionSelector() {
  const t = useTranslation();
  const state = useLauncherStore((s) => s.state);
  const versions = useLauncherStore((s) => s.versions);
  const selectVersion = useLauncherStore((s) => s.selectVersion);
  const [query, setQuery] = useState("");
  if (!state) return null;

  const selectedId = state.selectedVersionId;
  const selected = versions.find((v) => v.id === selectedId);
  const shown = selected ? entryLabel(selected) : (selectedId ?? t("version.selectVersion"));
  const groups = versionGroups(versions, query);

  return (
    <div data-snow-ignore data-version-selector>
      <Combobox
        label={t("version.selectVersion")}
        value={shown}
        title={selectedId ?? undefined}
        panelClass="min-w-[16rem]"
      >
        {(close) => (
          <>
            <input
              type="search"
              data-version-search
              class="mb-1 h-9 w-full rounded-lg border border-kelo-border bg-kelo-muted px-2.5 text-sm text-kelo-text outline-none focus:border-primary"
              placeholder={t("version.searchPlaceholder")}
              value={query}
              onInput={(event) => setQuery(event.currentTarget.value)}
            />
            <div role="listbox" class="max-h-72 overflow-y-auto">
              {groups.length === 0 ? (
                <p class="px-2.5 py-3 text-center text-sm text-kelo-text-muted">{t("version.noVersionsFound")}</p>
              ) : (
                groups.map((group) => (
                  <div key={group.id} data-version-group={group.id}>
                    <p class="px-2.5 pb-1 pt-2 text-[11px] font-bold uppercase tracking-wider text-kelo-text-muted">
                      {t(group.heading)}
                    </p>
                    {group.entries.map((entry) => (
                      <ComboboxItem
                        key={entry.id}
                        title={entry.id}
                        selected={entry.id === selectedId}
                        onSelect={() => {
                          void selectVersion(entry.id);
                          close();
                        }}
                      >
                        <span data-version-id={entry.id} class="truncate">
                          {entryLabel(entry)}
                        </span>
                        {group.id === "snapshots" ? (
                          <span class="text-[10px] text-kelo-text-muted">{typeLabel(entry.type)}</span>
                        ) : null}
                      </ComboboxItem>
                    ))}
                  </div>
                ))
              )}
            </div>
          </>
        )}
      </Combobox>
      <div class="mt-2 flex items-center gap-2">
        <CreateInstanceDialog />
        <PopPresence show={selected?.isLocal === true}>
          {selected?.isLocal ? <InstanceActions versionId={selected.id} /> : null}
        </PopPresence>
      </div>
    </div>
  );
}
