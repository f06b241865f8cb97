import { useTranslation } from "../../i18n";
import { useLauncherStore } from "../../stores/launcherStore";
import type { ViewProps } from "../viewProps";
import { LaunchButton } from "./components/LaunchButton";
import { ProfileSelector } from "./components/ProfileSelector";
import { SideColumn } from "./components/SideColumn";
import { VersionSelector } from "./components/VersionSelector";

// The play area: the hero card with profile, version and launch, and the side column.
export function DashboardView(_props: ViewProps) {
  const t = useTranslation();
  const loaded = useLauncherStore((s) => s.state !== null);
  if (!loaded) return <section data-view="dashboard" class="min-h-[60vh]" />;
  return (
    <section data-view="dashboard" class="grid gap-4 lg:grid-cols-[1.35fr_minmax(340px,0.65fr)]">
      <div class="kelo-panel flex flex-col gap-6 rounded-2xl p-7">
        <span class="inline-flex w-fit items-center gap-2 rounded-full border border-emerald-500/40 bg-emerald-500/10 px-3 py-1 text-xs font-semibold text-kelo-positive">
          <span class="h-2 w-2 animate-pulse rounded-full bg-emerald-400" />
          {t("ui.online")}
        </span>
        <div>
          <h1 class="font-heading text-4xl font-black leading-tight tracking-wide text-kelo-text">
            {t("ui.world")}
            <br />
            <span class="text-kelo-accent-text">{t("ui.rules")}</span>
          </h1>
          <p class="mt-3 max-w-xl text-sm text-kelo-text-muted">{t("ui.heroDescription")}</p>
        </div>
        <div class="grid gap-4 md:grid-cols-2">
          <ProfileSelector />
          <VersionSelector />
        </div>
        <LaunchButton />
      </div>
      <SideColumn />
    </section>
  );
}
