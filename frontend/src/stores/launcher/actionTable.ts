// The table form of the launcher store's action tests: each case runs once with every
// command answering and once with its one failing command.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { connectTransport } from "../../bridge";
import { FakeTransport } from "../../bridge/fakeTransport";
import { useLauncherStore, type LauncherStore } from "../launcherStore";
import { launcherState, profile, skin, version } from "../testFixtures";

export const p1 = profile("p1", "Steve");
export const p2 = profile("p2", "Alex");
export const p3 = profile("p3", "Herobrine");
export const stored = launcherState({ selectedProfileId: "p1", selectedVersionId: "1.20.1" });

type Call = [string, Record<string, unknown>];

export interface ActionCase {
  action: string;
  run: (s: LauncherStore) => Promise<unknown>;
  answers: Record<string, unknown>;
  // The command that fails in the failure run; every other command answers as above.
  failing: string;
  calls: Call[];
  after: Partial<LauncherStore>;
  result?: unknown;
  callsOnFailure: Call[];
  afterFailure: Partial<LauncherStore>;
  resultOnFailure?: unknown;
  rejects?: boolean;
}

const initial = useLauncherStore.getState();

function start(answers: Record<string, unknown>, failing?: string): FakeTransport {
  const fake = new FakeTransport();
  for (const [command, value] of Object.entries(answers)) fake.answer(command, value);
  if (failing) fake.fail(failing, "boom");
  connectTransport(fake);
  useLauncherStore.setState({
    ...initial,
    state: stored,
    profiles: [p1, p2],
    versions: [version("1.20.1", true)],
    wardrobe: [skin("s1", "blue")],
  });
  return fake;
}

function expectStore(expected: Partial<LauncherStore>) {
  const store = useLauncherStore.getState() as unknown as Record<string, unknown>;
  for (const [key, value] of Object.entries(expected)) expect(store[key], key).toEqual(value);
}

export function describeActions(title: string, cases: ActionCase[]): void {
  describe(title, () => {
    beforeEach(() => {
      vi.spyOn(console, "error").mockImplementation(() => {});
    });

    it.each(cases)("$action calls its command and updates the store on success", async (c) => {
      const fake = start(c.answers);
      const result = await c.run(useLauncherStore.getState());
      expect(fake.calls.map((call) => [call.command, call.args])).toEqual(c.calls);
      expectStore({ lastError: "", ...c.after });
      if ("result" in c) expect(result).toEqual(c.result);
    });

    it.each(cases)("$action on failure", async (c) => {
      const fake = start(c.answers, c.failing);
      const run = c.run(useLauncherStore.getState());
      if (c.rejects) await expect(run).rejects.toBe("boom");
      const result = c.rejects ? undefined : await run;
      expect(fake.calls.map((call) => [call.command, call.args])).toEqual(c.callsOnFailure);
      expectStore(c.afterFailure);
      if ("resultOnFailure" in c) expect(result).toEqual(c.resultOnFailure);
    });
  });
}
