import { ViewHeader } from "../../components/ViewHeader";
import type { ViewProps } from "../viewProps";

export function ScreenshotsView(_props: ViewProps) {
  return (
    <section data-view="screenshots" class="flex flex-col gap-4">
      <ViewHeader title="ui.screenshots" subtitle="ui.screenshotsSubtitle" />
    </section>
  );
}
