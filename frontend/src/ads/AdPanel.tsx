import { useEffect, useState } from "preact/hooks";
import { AD_HEIGHT, AD_MIN_PAGE_WIDTH, AD_WIDTH, builtInAdPage, sharedAdHtml } from "./adContent";

export type AdSide = "left" | "right";

// One advertising frame beside the view. Its document runs in a sandbox without
// same-origin and without top navigation: it gets an opaque origin of its own, so neither it
// nor what it loads reaches the interface's page, storage or command bridge. Pop-ups it opens
// go to the shell, which hands them to the system browser or drops them.
export function AdPanel({ side, pageWidth }: { side: AdSide; pageWidth: number }) {
  const [content, setContent] = useState(builtInAdPage);
  useEffect(() => {
    let shown = true;
    void sharedAdHtml().then((html) => {
      if (shown && html) setContent(html);
    });
    return () => {
      shown = false;
    };
  }, []);
  const displayed = pageWidth >= AD_MIN_PAGE_WIDTH;
  return (
    <iframe
      data-ad-side={side}
      title={`Publicidad ${side}`}
      sandbox="allow-scripts allow-popups"
      srcdoc={content}
      width={AD_WIDTH}
      height={AD_HEIGHT}
      scrolling="no"
      class={`shrink-0 border-0 bg-transparent ${displayed ? "block" : "hidden"}`}
      style={{ width: `${AD_WIDTH}px`, height: `${AD_HEIGHT}px` }}
    />
  );
}
