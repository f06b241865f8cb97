import { ViewHeader } from "../../components/ViewHeader";
import type { ViewProps } from "../viewProps";

export function SkinsView(_props: ViewProps) {
  return (
    <section data-view="skins" class="flex flex-col gap-4">
      <ViewHeader title="ui.skins" subtitle="ui.skinsSubtitle" />
    </section>
  );
}
