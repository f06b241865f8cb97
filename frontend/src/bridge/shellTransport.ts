// The native shell's transport: calls are POSTs to `ipc://localhost/<command>`, events arrive
// through `window.__KELO_IPC__.emit(event, payloadJson)` and a call's channel messages through
// `window.__KELO_IPC__.channel(id, messageJson)`, which the shell calls with their arguments
// passed as data. See README.md beside this file.
import { ChannelRegistry, postCommand, type EventHandler, type Transport, type Unsubscribe } from "./transport";

export const SHELL_IPC_ORIGIN = "ipc://localhost";

interface ShellEventSink {
  emit(event: string, payloadJson: string): void;
  channel(id: number, messageJson: string): void;
}

declare global {
  interface Window {
    __KELO_IPC__?: ShellEventSink;
  }
}

type Fetch = typeof fetch;

export function createShellTransport(target: Window = window, fetchImpl: Fetch = fetch.bind(globalThis)): Transport {
  const handlers = new Map<string, Set<EventHandler>>();
  const channels = new ChannelRegistry();

  target.__KELO_IPC__ = {
    emit(event, payloadJson) {
      const set = handlers.get(event);
      if (!set) return;
      let payload: unknown;
      try {
        payload = JSON.parse(payloadJson);
      } catch {
        console.error(`[Kelo IPC] Unreadable payload of "${event}"`);
        return;
      }
      for (const handler of [...set]) handler(payload);
    },
    channel(id, messageJson) {
      let message: unknown;
      try {
        message = JSON.parse(messageJson);
      } catch {
        console.error(`[Kelo IPC] Unreadable message of channel ${id}`);
        return;
      }
      channels.deliver(id, message);
    },
  };

  function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return postCommand(fetchImpl, `${SHELL_IPC_ORIGIN}/${encodeURIComponent(command)}`, command, args);
  }

  async function subscribe(event: string, handler: EventHandler): Promise<Unsubscribe> {
    const eventId = await call("plugin:event|listen", { event, target: { kind: "Any" } });
    const set = handlers.get(event) ?? new Set<EventHandler>();
    handlers.set(event, set);
    set.add(handler);
    return async () => {
      set.delete(handler);
      if (set.size === 0) handlers.delete(event);
      await call("plugin:event|unlisten", { event, eventId });
    };
  }

  return { call, subscribe, openChannel: (handler) => channels.create(handler) };
}
