import { useEffect, useState } from "preact/hooks";
import { Tabs } from "../../components/Tabs";
import { ViewHeader } from "../../components/ViewHeader";
import { useTranslation } from "../../i18n";
import { useLauncherStore } from "../../stores/launcherStore";
import type { ViewProps } from "../viewProps";
import { AppearanceTab } from "./components/AppearanceTab";
import { BehaviorTab } from "./components/BehaviorTab";
import { FeaturesTab } from "./components/FeaturesTab";
import { HooksTab } from "./components/HooksTab";
import { JavaTab } from "./components/JavaTab";
import { LanguageTab } from "./components/LanguageTab";
import { ResourcesTab } from "./components/ResourcesTab";
import { TabFade } from "./components/TabFade";
import { WindowTab } from "./components/WindowTab";
import { useSettingsScreenStore } from "./settingsScreenStore";
import { SETTINGS_TABS, type SettingsTab } from "./settingsRules";

const TAB_BODIES: Record<SettingsTab, () => preact.JSX.Element> = {
  appearance: AppearanceTab,
  features: FeaturesTab,
  behavior: BehaviorTab,
  language: LanguageTab,
  java: JavaTab,
  window: WindowTab,
  hooks: HooksTab,
  resources: ResourcesTab,
};

export function SettingsView({ onBack }: ViewProps) {
  const t = useTranslation();
  const loaded = useLauncherStore((s) => s.state !== null);
  const [tab, setTab] = useState<SettingsTab>("appearance");

  useEffect(() => {
    useSettingsScreenStore.getState().reset();
    return () => useSettingsScreenStore.getState().reset();
  }, []);

  // The runtimes and the figures are read again each time their tab is entered.
  useEffect(() => {
    const screen = useSettingsScreenStore.getState();
    if (tab === "java") void screen.loadRuntimes();
    if (tab === "resources") void screen.loadStorage();
  }, [tab]);

  if (!loaded) return null;
  const Body = TAB_BODIES[tab];
  return (
    <section data-view="settings" class="flex flex-col gap-4">
      <ViewHeader title="settings.title" subtitle="ui.settingsSubtitle" onClose={onBack} />
      <Tabs
        label={t("settings.title")}
        tabs={SETTINGS_TABS.map((entry) => ({ id: entry.id, label: t(entry.label) }))}
        active={tab}
        onChange={setTab}
      />
      <TabFade id={tab}>
        <Body />
      </TabFade>
    </section>
  );
}
