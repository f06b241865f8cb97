import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { backgroundSettled } from "../app/Background";
import { LANGUAGES } from "../app/languages";
import { animate } from "../components/animate";
import { Button } from "../components/Button";
import { useTranslation } from "../i18n";
import { useLauncherStore } from "../stores/launcherStore";
import { ProfileSelector } from "../views/dashboard/components/ProfileSelector";
import { playOnboardingChime } from "./chime";

export const ONBOARDING_KEY = "hasCompletedOnboarding";
// How long the card's entrance lasts.
export const ENTRANCE_MS = 500;

// The first-run overlay: language, profiles, ready. `onComplete` is called by the last step.
export function Onboarding({ onComplete, reduced }: { onComplete: () => void; reduced: boolean }) {
  const t = useTranslation();
  const [step, setStep] = useState(0);
  const card = useRef<HTMLDivElement>(null);

  // The chime starts once the welcome and the window's background are drawn whole, the card's
  // pictures decoded and its entrance ended: opening the audio output holds the page for a moment.
  useEffect(() => {
    let cancelled = false;
    let frame = 0;
    let timer = 0;
    const pictures = [...(card.current?.querySelectorAll("img") ?? [])].map((picture) =>
      picture.decode ? picture.decode().catch(() => {}) : Promise.resolve(),
    );
    const entrance = new Promise<void>((done) => {
      timer = window.setTimeout(done, reduced ? 0 : ENTRANCE_MS);
    });
    void Promise.all([...pictures, entrance, backgroundSettled()]).then(() => {
      if (cancelled) return;
      frame = requestAnimationFrame(() => {
        timer = window.setTimeout(() => playOnboardingChime(), 0);
      });
    });
    return () => {
      cancelled = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  useLayoutEffect(() => {
    if (card.current && !reduced)
      void animate(card.current, { opacity: [0, 1], scale: [0.95, 1] }, { bounce: 0.3, duration: ENTRANCE_MS / 1000 });
  }, [step]);

  const next = async () => {
    if (card.current && !reduced) await animate(card.current, { opacity: [1, 0], scale: [1, 1.05] }, { duration: 0.3 });
    setStep((s) => Math.min(s + 1, 2));
  };

  return (
    // Over the effect layers (z-40) and under the drag region and the top bar, the card placed below
    // the bar (whose view buttons the shell makes inert meanwhile); the card counts as a dialog for
    // the layers, which draw nothing over it. In a short window it packs closer and, as a last
    // resort, scrolls.
    <div
      data-onboarding
      data-step={step}
      class="fixed inset-0 z-45 flex items-center justify-center bg-kelo-bg/85 px-6 pt-[66px] pb-6 short:pb-4"
    >
      <div
        key={step}
        ref={card}
        data-slot="dialog-content"
        class="kelo-panel kelo-floating max-h-full w-full max-w-xl overflow-y-auto rounded-3xl p-8 text-center shadow-2xl short:p-6"
      >
        {step === 0 ? <WelcomeStep onNext={next} /> : null}
        {step === 1 ? <ProfilesStep onNext={next} /> : null}
        {step === 2 ? (
          <>
            <h2 class="font-heading text-2xl font-bold text-kelo-text">{t("onboarding.readyTitle")}</h2>
            <p class="mt-2 text-sm text-kelo-text-muted">{t("onboarding.readyDesc")}</p>
            <Button variant="primary" class="mt-6 w-full" data-onboarding-next onClick={onComplete}>
              {t("onboarding.finish")}
            </Button>
          </>
        ) : null}
      </div>
    </div>
  );
}

function WelcomeStep({ onNext }: { onNext: () => void }) {
  const t = useTranslation();
  const state = useLauncherStore((s) => s.state);
  const updateState = useLauncherStore((s) => s.updateState);
  return (
    <>
      <svg aria-hidden="true" viewBox="0 0 24 24" class="mx-auto h-12 w-12 fill-primary">
        <path d="M12 2 3 7v10l9 5 9-5V7zm0 2.3L18.7 8 12 11.7 5.3 8z" />
      </svg>
      <h2 class="mt-4 font-heading text-2xl font-bold text-kelo-text">{t("onboarding.welcome")}</h2>
      <p class="mt-2 text-sm text-kelo-text-muted">{t("onboarding.description")}</p>
      <div class="mt-6 grid grid-cols-2 gap-2 short:mt-4" data-language-grid>
        {LANGUAGES.map((language) => {
          const current = state?.language === language.code;
          return (
            <button
              key={language.code}
              type="button"
              data-language={language.code}
              aria-pressed={current}
              class={`flex items-center gap-3 rounded-xl border px-3 py-2 text-left text-sm transition-colors ${current ? "border-primary bg-primary/20 text-kelo-text" : "border-kelo-border bg-kelo-muted text-kelo-text-muted hover:border-primary/60"}`}
              onClick={() => {
                if (state) void updateState({ ...state, language: language.code });
              }}
            >
              <img src={language.flag} alt="" class="h-4 w-6 rounded-sm object-cover" />
              {language.nativeName}
            </button>
          );
        })}
      </div>
      <Button variant="primary" class="mt-6 w-full short:mt-4" data-onboarding-next onClick={onNext}>
        {t("onboarding.getStarted")}
      </Button>
    </>
  );
}

function ProfilesStep({ onNext }: { onNext: () => void }) {
  const t = useTranslation();
  const hasProfiles = useLauncherStore((s) => s.profiles.length > 0);
  return (
    <>
      <h2 class="font-heading text-2xl font-bold text-kelo-text">{t("onboarding.profilesTitle")}</h2>
      <p class="mt-2 text-sm text-kelo-text-muted">{t("onboarding.profilesDesc")}</p>
      <div class="mt-6 text-left short:mt-4">
        <ProfileSelector />
      </div>
      <Button
        variant={hasProfiles ? "primary" : "secondary"}
        class="mt-6 w-full short:mt-4"
        data-onboarding-next
        onClick={onNext}
      >
        {t("onboarding.continue")}
      </Button>
    </>
  );
}
