// The loopback test host's transport: `POST /ipc/<command>` with the JSON arguments, and
// server-sent events from `GET /events` (`event:` the name, `data:` the JSON payload).
import { errorText, type EventHandler, type Transport, type Unsubscribe } from "./transport";

// The answer to a call.
export type CallAnswer = { ok: true; value: unknown } | { ok: false; error: string };

// Reads a call answer out of an HTTP response; anything else becomes a rejection text.
async function readCallAnswer(command: string, response: Response): Promise<unknown> {
  let answer: unknown;
  try {
    answer = await response.json();
  } catch {
    throw `IPC ${command}: unreadable answer (HTTP ${response.status})`;
  }
  if (answer && typeof answer === "object" && "ok" in answer) {
    const a = answer as CallAnswer;
    if (a.ok === true) return a.value ?? null;
    if (a.ok === false) throw typeof a.error === "string" ? a.error : errorText(a.error);
  }
  throw `IPC ${command}: unreadable answer (HTTP ${response.status})`;
}

type Fetch = typeof fetch;
type EventSourceFactory = (url: string) => EventSource;

export function createTestHostTransport(
  origin: string,
  fetchImpl: Fetch = fetch.bind(globalThis),
  openEvents: EventSourceFactory = (url) => new EventSource(url),
): Transport {
  let source: EventSource | null = null;

  async function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    let response: Response;
    try {
      response = await fetchImpl(`${origin}/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
    } catch (error) {
      throw `IPC ${command}: ${errorText(error)}`;
    }
    return readCallAnswer(command, response);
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

  return { call, subscribe };
}
