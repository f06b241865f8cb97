import { useState } from "preact/hooks";
import { Button } from "../../../components/Button";
import { Combobox, ComboboxItem } from "../../../components/Combobox";
import type { Profile } from "../../../bridge/records";
import { PlusIcon, TrashIcon } from "../../../components/icons";
import { useTranslation } from "../../../i18n";
import { useLauncherStore } from "../../../stores/launcherStore";
import { AddProfileDialog } from "./AddProfileDialog";
import { PlayerHead } from "../../../components/PlayerHead";

function ProfileLine({ profile }: { profile: Profile }) {
  const t = useTranslation();
  return (
    <>
      <PlayerHead name={profile.username} id={profile.id} microsoft={profile.microsoft} skinPng={profile.skinPng} />
      <span class="truncate">{profile.username}</span>
      <span class="text-xs text-kelo-text-muted">
        ({profile.microsoft ? t("profile.microsoft") : t("profile.offline")})
      </span>
    </>
  );
}

// Picks the game profile; adds one through the dialog, removes the selected one at once.
export function ProfileSelector() {
  const t = useTranslation();
  const state = useLauncherStore((s) => s.state);
  const profiles = useLauncherStore((s) => s.profiles);
  const selectProfile = useLauncherStore((s) => s.selectProfile);
  const removeProfile = useLauncherStore((s) => s.removeProfile);
  const [adding, setAdding] = useState(false);
  if (!state) return null;

  const selected = profiles.find((p) => p.id === state.selectedProfileId);
  return (
    <div class="flex items-end gap-2 self-start" data-snow-ignore data-profile-selector>
      <Combobox
        label={t("profile.selectProfile")}
        value={selected ? <ProfileLine profile={selected} /> : t("profile.selectAccount")}
      >
        {(close) =>
          profiles.length === 0 ? (
            <div class="flex flex-col items-center gap-2 p-3 text-sm text-kelo-text-muted">
              {t("profile.noProfiles")}
              <Button
                size="sm"
                variant="primary"
                onClick={() => {
                  close();
                  setAdding(true);
                }}
              >
                {t("profile.addProfileTitle")}
              </Button>
            </div>
          ) : (
            <div role="listbox" class="max-h-72 overflow-y-auto">
              {profiles.map((profile) => (
                <ComboboxItem
                  key={profile.id}
                  selected={profile.id === state.selectedProfileId}
                  onSelect={() => {
                    void selectProfile(profile.id);
                    close();
                  }}
                >
                  <ProfileLine profile={profile} />
                </ComboboxItem>
              ))}
            </div>
          )
        }
      </Combobox>
      <Button
        size="icon"
        data-add-profile
        title={t("profile.addProfileTitle")}
        aria-label={t("profile.addProfileTitle")}
        onClick={() => setAdding(true)}
      >
        <PlusIcon />
      </Button>
      {selected ? (
        <Button
          size="icon"
          data-delete-profile
          title={t("profile.deleteTooltip")}
          aria-label={t("profile.deleteTooltip")}
          onClick={() => void removeProfile(selected.id)}
        >
          <TrashIcon />
        </Button>
      ) : null}
      {adding ? <AddProfileDialog onClose={() => setAdding(false)} /> : null}
    </div>
  );
}
