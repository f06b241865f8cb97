import type { ViewProps } from "../viewProps";

// The play area fills this view.
export function DashboardView(_props: ViewProps) {
  return <section data-view="dashboard" class="min-h-[60vh]" />;
}
