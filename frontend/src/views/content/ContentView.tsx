import { ViewHeader } from "../../components/ViewHeader";
import type { ViewProps } from "../viewProps";

export function ContentView(_props: ViewProps) {
  return (
    <section data-view="content" class="flex flex-col gap-4">
      <ViewHeader title="content.title" subtitle="content.subtitle" />
    </section>
  );
}
