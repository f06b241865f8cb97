import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { art } from "../../../app/art";
import { Button } from "../../../components/Button";
import { useTranslation } from "../../../i18n";
import { openUrl } from "../../../window/windowControls";
import { EVENT_CODE_LENGTH, eventCodeAfterKey, eventCodeOfText, eventCodeShown } from "../eventCode";
import { COMMUNITY_LINKS, freeServerUrl } from "../links";

function Card({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="kelo-panel rounded-2xl p-5">
      <h2 class="font-heading text-sm font-bold uppercase tracking-wider text-kelo-text">{title}</h2>
      <div class="mt-3">{children}</div>
    </section>
  );
}

function CommunityCard() {
  const t = useTranslation();
  return (
    <Card title={t("ui.community")}>
      <div class="grid grid-cols-4 gap-2">
        {COMMUNITY_LINKS.map((link) => (
          <button
            key={link.label}
            type="button"
            title={link.label}
            aria-label={link.label}
            class="aspect-square overflow-hidden rounded-xl border border-kelo-border bg-kelo-muted transition-transform hover:scale-105"
            onClick={() => void openUrl(link.url)}
          >
            <img src={art[link.art]} alt="" class="h-full w-full object-cover" />
          </button>
        ))}
      </div>
    </Card>
  );
}

// Eight digits, padded with dashes; nothing is sent, every submission is refused. The field stays
// the same element throughout, so it keeps the keyboard; each refusal restarts its shake.
function EventCard() {
  const t = useTranslation();
  const [digits, setDigits] = useState("");
  const [refusals, setRefusals] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    const input = field.current;
    if (!input || refusals < 2) return;
    input.classList.remove("event-refused");
    // Reading the layout between the two starts the animation again.
    void input.offsetWidth;
    input.classList.add("event-refused");
  }, [refusals]);
  const edit = (next: string) => {
    setDigits(next);
    setRefusals(0);
  };
  return (
    <Card title={t("ui.event")}>
      <form
        class="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          if (digits.length === EVENT_CODE_LENGTH) setRefusals((n) => n + 1);
        }}
      >
        <input
          ref={field}
          data-snow-ignore
          data-event-code
          aria-label={t("ui.eventCodeAria")}
          inputMode="numeric"
          autoComplete="off"
          class={`h-10 min-w-0 flex-1 rounded-xl border bg-kelo-muted px-3 text-center font-mono text-lg tracking-[0.3em] text-kelo-text outline-none ${refusals > 0 ? "event-refused border-destructive text-destructive" : "border-kelo-border focus:border-primary"}`}
          value={eventCodeShown(digits)}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === "Tab") return;
            if (event.ctrlKey || event.metaKey) return;
            event.preventDefault();
            const next = eventCodeAfterKey(digits, event.key);
            if (next !== digits) edit(next);
          }}
          onPaste={(event) => {
            event.preventDefault();
            edit(eventCodeOfText(digits + (event.clipboardData?.getData("text") ?? "")));
          }}
          onInput={(event) => {
            // Input that no key press announced (an input method): keep its digits.
            edit(eventCodeOfText(event.currentTarget.value.replace(/-/g, "")));
          }}
        />
        <Button type="submit" variant="primary" disabled={digits.length !== EVENT_CODE_LENGTH}>
          {t("ui.joinEvent")}
        </Button>
      </form>
    </Card>
  );
}

function FreeServerCard() {
  const t = useTranslation();
  return (
    <Card title={t("ui.freeServer")}>
      <Button variant="primary" class="w-full" onClick={() => void openUrl(freeServerUrl)}>
        {t("ui.hire")}
      </Button>
    </Card>
  );
}

export function SideColumn() {
  return (
    <aside class="flex min-w-[340px] flex-col gap-4">
      <CommunityCard />
      <EventCard />
      <FreeServerCard />
    </aside>
  );
}
