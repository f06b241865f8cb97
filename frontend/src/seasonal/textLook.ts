// The look of the layers' texts (the countdown, the written greetings): bright gold in the dark and
// OLED themes, over dark panels and the window's picture; a deeper gold in the light theme, where
// white panels lie behind them as well as the dark picture between them, so that the same colour
// stands out from both.
import { useEffect, useState } from "preact/hooks";

export type TextLook = "bright" | "deep";

export function textLookOf(theme: string | undefined): TextLook {
  return theme === "light" ? "deep" : "bright";
}

function currentLook(): TextLook {
  return textLookOf(document.documentElement.dataset.theme);
}

// The look of the root's current theme, followed as the theme changes.
export function useTextLook(): TextLook {
  const [look, setLook] = useState(currentLook);
  useEffect(() => {
    const observer = new MutationObserver(() => setLook(currentLook()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    setLook(currentLook());
    return () => observer.disconnect();
  }, []);
  return look;
}
