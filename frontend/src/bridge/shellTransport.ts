// The native shell's transport: calls are POSTs to `ipc://localhost/<command>`, answered with
// the JSON result (status 200) or the message text (any other status); events arrive through
// `window.__KELO_IPC__.event(name, payload)`, which the shell calls with its arguments passed
// as data. See README.md beside this file.
import { errorText, type EventHandler, type Transport, type Unsubscribe } from "./transport";

export const SHELL_IPC_ORIGIN = "ipc://localhost";

interface ShellEventSink {
  event(name: string, payload: unknown): void;
}

declare global {
  interface Window {
    __KELO_IPC__?: ShellEventSink;
  }
}

type Fetch = typeof fetch;

async function readShellAnswer(command: string, response: Response): Promise<unknown> {
  const text = await response.text();
  if (!response.ok) throw text || `IPC ${command}: HTTP ${response.status}`;
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    throw `IPC ${command}: unreadable answer`;
  }
}

export function createShellTransport(target: Window = window, fetchImpl: Fetch = fetch.bind(globalThis)): Transport {
  const handlers = new Map<string, Set<EventHandler>>();

  target.__KELO_IPC__ = {
    event(name, payload) {
      for (const handler of [...(handlers.get(name) ?? [])]) handler(payload);
    },
  };

  async function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    let response: Response;
    try {
      response = await fetchImpl(`${SHELL_IPC_ORIGIN}/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
    } catch (error) {
      throw `IPC ${command}: ${errorText(error)}`;
    }
    return readShellAnswer(command, response);
  }

  async function subscribe(event: string, handler: EventHandler): Promise<Unsubscribe> {
    const eventId = await call("plugin:event|listen", { event, target: { kind: "Any" } });
    let set = handlers.get(event);
    if (!set) handlers.set(event, (set = new Set()));
    set.add(handler);
    return async () => {
      set.delete(handler);
      if (set.size === 0) handlers.delete(event);
      await call("plugin:event|unlisten", { event, eventId });
    };
  }

  return { call, subscribe };
}
