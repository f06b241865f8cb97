// The create-instance dialog's game versions for the chosen loader: asked of the back end on
// every change while the dialog is open; an answer overtaken by a newer change, or arriving after the dialog went, is
// dropped.
import { useEffect, useRef, useState } from "preact/hooks";
import { errorText } from "../../bridge";
import { loaderFilter } from "./versionGroups";

export interface LoaderVersions {
  // None until computed; vanilla never has one.
  filtered: string[] | null;
  loading: boolean;
  error: string;
}

type Ask = (loader: string) => Promise<string[]>;

export function useLoaderVersions(
  open: boolean,
  loader: string,
  offered: readonly string[],
  chosen: string | null,
  choose: (version: string | null) => void,
  ask: Ask,
): LoaderVersions & { clearError: () => void } {
  const [result, setResult] = useState<LoaderVersions>({ filtered: null, loading: false, error: "" });
  const sequence = useRef(0);
  const latestChosen = useRef(chosen);
  latestChosen.current = chosen;
  const offeredKey = offered.join("\n");

  useEffect(() => {
    const ticket = ++sequence.current;
    if (!open) return;
    setResult({ filtered: null, loading: loader !== "vanilla", error: "" });
    if (loader === "vanilla") return;
    ask(loader).then(
      (supported) => {
        if (ticket !== sequence.current) return;
        const picked = loaderFilter(offered, Array.isArray(supported) ? supported : [], latestChosen.current);
        setResult({ filtered: picked.versions, loading: false, error: "" });
        choose(picked.chosen);
      },
      (failure) => {
        if (ticket !== sequence.current) return;
        setResult({ filtered: [...offered], loading: false, error: errorText(failure) });
      },
    );
  }, [open, loader, offeredKey]);

  // Leaving drops whatever is still on its way.
  useEffect(
    () => () => {
      sequence.current++;
    },
    [],
  );

  return { ...result, clearError: () => setResult((r) => ({ ...r, error: "" })) };
}
