import { Spinner } from "../../../components/Spinner";
import { useTranslation } from "../../../i18n";
import { openUrl } from "../../../window/windowControls";
import { CONTENT_KINDS, type ContentHit, formatCount, providerProjectUrl, shortBody } from "../contentRules";
import { useContentStore } from "../contentStore";
import { ProjectIcon } from "./ContentCard";
import { InstallButton } from "./InstallButton";

interface ProjectViewProps {
  hit: ContentHit;
  installed: boolean;
  onInstall: () => void;
}

export function ProjectView({ hit, installed, onInstall }: ProjectViewProps) {
  const t = useTranslation();
  const { details, detailsLoading, kind, provider, busy, target, closeProject } = useContentStore();
  const name = details?.name ?? hit.name;
  const followers = details?.followers ?? hit.follows ?? 0;
  const categories = (details?.categories ?? hit.categories).slice(0, 8);
  const slug = details?.slug || hit.slug || hit.id;
  const kindLabel = CONTENT_KINDS.find((k) => k.value === kind)?.label ?? "ui.mods";
  return (
    <div data-project={hit.id} class="flex flex-col gap-4">
      <button
        type="button"
        data-back-to-results
        title={t("ui.backToResults")}
        aria-label={t("ui.backToResults")}
        onClick={closeProject}
        class="kelo-on-window self-start rounded-lg border border-kelo-border px-3 py-1.5 text-sm text-kelo-text hover:border-primary"
      >
        ← {t("ui.backToResults")}
      </button>
      {detailsLoading ? (
        <div class="flex justify-center py-10 text-kelo-text-muted">
          <Spinner class="h-7! w-7!" />
        </div>
      ) : null}
      <div class="kelo-panel relative overflow-hidden rounded-2xl p-6">
        {hit.icon_url ? (
          <img
            src={hit.icon_url}
            alt=""
            class="absolute inset-0 h-full w-full scale-125 object-cover opacity-15 blur-2xl"
          />
        ) : null}
        <div class="relative flex flex-col gap-4 md:flex-row">
          <ProjectIcon url={hit.icon_url} size={112} />
          <div class="flex min-w-0 flex-1 flex-col gap-2">
            <h2 class="text-2xl font-bold text-kelo-text">{name}</h2>
            <div class="text-xs uppercase tracking-wider text-kelo-text-muted">{hit.provider || provider}</div>
            <div class="text-sm text-kelo-text-muted">{`${t("ui.by")} ${hit.author || t("ui.unknown")}`}</div>
            <p class="text-sm text-kelo-text">{details?.description ?? hit.description}</p>
            <div class="flex flex-wrap gap-1.5">
              {categories.map((category) => (
                <span key={category} class="rounded-md bg-kelo-secondary px-2 py-0.5 text-xs text-kelo-text-muted">
                  {category}
                </span>
              ))}
            </div>
            <div class="flex flex-wrap gap-4 text-sm text-kelo-text-muted">
              <span>{`${formatCount(details?.downloads ?? hit.downloads)} descargas`}</span>
              <span>{`${formatCount(followers)} seguidores`}</span>
              <span>{t(kindLabel)}</span>
            </div>
            <div class="mt-2 flex flex-wrap gap-2">
              <InstallButton
                size="large"
                installed={installed}
                installing={busy === hit.id}
                disabled={!target || busy !== null || installed}
                onInstall={onInstall}
              />
              <button
                type="button"
                data-open-provider
                onClick={() => void openUrl(providerProjectUrl(hit.provider || provider, kind, slug))}
                class="rounded-lg border border-kelo-border px-4 py-2.5 text-sm font-semibold text-kelo-text hover:border-primary"
              >
                {t("content.openProvider")}
              </button>
            </div>
          </div>
        </div>
      </div>
      {details?.body ? (
        <p data-project-body class="kelo-panel rounded-2xl p-5 text-sm leading-relaxed text-kelo-text-muted">
          {shortBody(details.body)}
        </p>
      ) : null}
    </div>
  );
}
