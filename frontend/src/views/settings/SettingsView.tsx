import { ViewHeader, type ViewProps } from "../ViewHeader";

export function SettingsView(_props: ViewProps) {
  return (
    <section data-view="settings" class="flex flex-col gap-4">
      <ViewHeader title="settings.title" subtitle="ui.settingsSubtitle" />
    </section>
  );
}
