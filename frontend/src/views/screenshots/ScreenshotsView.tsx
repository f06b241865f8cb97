import { ViewHeader, type ViewProps } from "../ViewHeader";

export function ScreenshotsView(_props: ViewProps) {
  return (
    <section data-view="screenshots" class="flex flex-col gap-4">
      <ViewHeader title="ui.screenshots" subtitle="ui.screenshotsSubtitle" />
    </section>
  );
}
