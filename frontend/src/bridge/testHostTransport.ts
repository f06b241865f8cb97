// The loopback test host's transport: `POST /ipc/<command>` with the JSON arguments, and
// server-sent events from `GET /events` (`event:` the name, `data:` the JSON payload).
import { ChannelRegistry, postCommand, type EventHandler, type Transport, type Unsubscribe } from "./transport";

type Fetch = typeof fetch;
type EventSourceFactory = (url: string) => EventSource;

export function createTestHostTransport(
  origin: string,
  fetchImpl: Fetch = fetch.bind(globalThis),
  openEvents: EventSourceFactory = (url) => new EventSource(url),
): Transport {
  let source: EventSource | null = null;

  function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return postCommand(fetchImpl, `${origin}/ipc/${encodeURIComponent(command)}`, command, args);
  }

  async function subscribe(event: string, handler: EventHandler): Promise<Unsubscribe> {
    source ??= openEvents(`${origin}/events`);
    const listener = (message: Event) => {
      const data = (message as MessageEvent<string>).data;
      try {
        handler(JSON.parse(data));
      } catch {
        console.error(`[Kelo IPC] Unreadable payload of "${event}"`);
      }
    };
    source.addEventListener(event, listener);
    return async () => {
      source?.removeEventListener(event, listener);
    };
  }

  // The test host sends no channel messages.
  const channels = new ChannelRegistry();
  return { call, subscribe, openChannel: (handler) => channels.create(handler) };
}
