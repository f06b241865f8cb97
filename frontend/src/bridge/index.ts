// The command bridge: every call of the interface to the back end goes through here.
import type {
  ArgsParam,
  ChannelCommandName,
  ChannelMessage,
  CommandAnswer,
  CommandArgs,
  CommandName,
  EventName,
  Events,
} from "./commands";
import { errorText, type EventHandler, type Transport, type Unsubscribe } from "./transport";

export type { Transport, EventHandler, Unsubscribe } from "./transport";
export { errorText } from "./transport";
export type { CommandAnswer, CommandArgs, CommandName, EventName, Events } from "./commands";

let current: Transport | null = null;

export function connectTransport(transport: Transport): void {
  current = transport;
}

function transport(): Transport {
  if (!current) throw "IPC: no back end connected";
  return current;
}

export async function invoke<C extends CommandName>(command: C, ...args: ArgsParam<C>): Promise<CommandAnswer<C>> {
  try {
    return (await transport().call(command, args[0] ?? {})) as CommandAnswer<C>;
  } catch (error) {
    throw errorText(error);
  }
}

export function logCommandError(command: string, error: unknown): void {
  console.error(`[Kelo State] Error in "${command}":`, errorText(error));
}

export async function invokeOrDefault<C extends CommandName, F>(
  command: C,
  args: CommandArgs<C>,
  fallback: F,
): Promise<CommandAnswer<C> | F>;
export async function invokeOrDefault<C extends CommandName>(
  command: C,
  ...args: ArgsParam<C>
): Promise<CommandAnswer<C> | undefined>;
export async function invokeOrDefault<C extends CommandName, F>(
  command: C,
  args?: CommandArgs<C>,
  fallback?: F,
): Promise<CommandAnswer<C> | F | undefined> {
  try {
    return await (invoke as (command: C, args?: CommandArgs<C>) => Promise<CommandAnswer<C>>)(command, args);
  } catch (error) {
    logCommandError(command, error);
    return fallback;
  }
}

// Invokes a command that reports through a channel: its id goes in as `onEvent`, and the
// channel closes when the call settles, so no message arrives after the answer is handled.
export async function invokeWithChannel<C extends ChannelCommandName>(
  command: C,
  args: Omit<CommandArgs<C>, "onEvent">,
  onMessage: (message: ChannelMessage<C>) => void,
): Promise<CommandAnswer<C>> {
  const channel = transport().openChannel((message) => onMessage(message as ChannelMessage<C>));
  try {
    return (await transport().call(command, { ...args, onEvent: channel.id })) as CommandAnswer<C>;
  } catch (error) {
    throw errorText(error);
  } finally {
    channel.close();
  }
}

export async function listen<E extends EventName>(
  event: E,
  handler: (payload: Events[E]) => void,
): Promise<Unsubscribe> {
  return transport().subscribe(event, handler as EventHandler);
}
