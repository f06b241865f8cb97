import { ViewHeader } from "../../components/ViewHeader";
import type { ViewProps } from "../viewProps";

export function SettingsView(_props: ViewProps) {
  return (
    <section data-view="settings" class="flex flex-col gap-4">
      <ViewHeader title="settings.title" subtitle="ui.settingsSubtitle" />
    </section>
  );
}
