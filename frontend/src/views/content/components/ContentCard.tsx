import { useState } from "preact/hooks";
import { Img } from "../../../components/Img";
import { useTranslation } from "../../../i18n";
import { type ContentHit, formatCount } from "../contentRules";
import { InstallButton } from "./InstallButton";

interface ContentCardProps {
  hit: ContentHit;
  installed: boolean;
  installing: boolean;
  installDisabled: boolean;
  onOpen: () => void;
  onInstall: () => void;
}

// A project's icon; the cube stands in while it has none or its picture cannot be shown.
export function ProjectIcon({ url, size }: { url: string; size: number }) {
  const [failed, setFailed] = useState<string | null>(null);
  return url && failed !== url ? (
    <Img
      src={url}
      alt=""
      loading="lazy"
      class="shrink-0 rounded-xl object-cover"
      style={{ width: size, height: size }}
      data-project-icon=""
      onFailed={setFailed}
    />
  ) : (
    <span
      data-project-icon-fallback=""
      class="flex shrink-0 items-center justify-center rounded-xl bg-kelo-secondary text-kelo-text-muted"
      style={{ width: size, height: size }}
    >
      <svg aria-hidden="true" viewBox="0 0 24 24" class="h-1/2 w-1/2 fill-current">
        <path d="M12 2 3 7v10l9 5 9-5V7l-9-5Zm0 2.3 6.7 3.7L12 11.7 5.3 8 12 4.3ZM5 9.7l6 3.3v6.7l-6-3.3V9.7Zm8 10V13l6-3.3v6.7l-6 3.3Z" />
      </svg>
    </span>
  );
}

// A search hit: opened by a click, Enter or Space; its install button does not open it.
export function ContentCard({ hit, installed, installing, installDisabled, onOpen, onInstall }: ContentCardProps) {
  const t = useTranslation();
  return (
    // biome-ignore lint/a11y/useSemanticElements: the card holds its own install button, which a button may not
    <div
      role="button"
      tabIndex={0}
      data-hit={hit.id}
      onClick={onOpen}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onOpen();
        }
      }}
      class="kelo-panel flex cursor-pointer flex-col gap-3 rounded-2xl p-4 transition-colors hover:border-primary/60"
    >
      <div class="flex gap-3">
        <ProjectIcon url={hit.icon_url} size={48} />
        <div class="min-w-0">
          <div class="truncate font-semibold text-kelo-text">{hit.name}</div>
          <div class="truncate text-xs text-kelo-text-muted">{`${t("ui.by")} ${hit.author || t("ui.unknown")}`}</div>
        </div>
      </div>
      <p class="line-clamp-2 text-sm text-kelo-text-muted">{hit.description}</p>
      <div class="flex flex-wrap gap-1.5">
        {hit.categories.slice(0, 3).map((category) => (
          <span key={category} class="rounded-md bg-kelo-secondary px-2 py-0.5 text-[11px] text-kelo-text-muted">
            {category}
          </span>
        ))}
      </div>
      <div class="mt-auto flex items-center justify-between">
        <span class="text-xs text-kelo-text-muted" data-downloads>
          {formatCount(hit.downloads)}
        </span>
        <InstallButton installed={installed} installing={installing} disabled={installDisabled} onInstall={onInstall} />
      </div>
    </div>
  );
}
