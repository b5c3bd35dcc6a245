import type { FrameworkCommands, PageEvents } from './framework';
import { loopbackTransport, windowLabelForPath } from './loopback-transport';
import type { Commands, Events } from './native.generated';
import type { InvokeOptions, RawBody, Transport } from './transport';
import { nativeBridge, webkitTransport } from './webkit-transport';

// The pages' one way to the native side: commands by name, events by name.
// Commands take one argument object with camelCase keys and fail with the
// command's message text. Names, arguments, results and payloads are those of
// the native side's tables (native.generated.ts) and of the framework
// (framework.ts): a misspelt name or a wrong shape fails to compile.

type AllCommands = Commands & FrameworkCommands;
export type CommandName = Extract<keyof AllCommands, string>;
export type CommandArgs<C extends CommandName> = AllCommands[C]['args'];
export type CommandResult<C extends CommandName> = AllCommands[C]['result'];
// Commands whose arguments may all be left out take them optionally.
type InvokeRest<C extends CommandName> =
  Record<never, never> extends CommandArgs<C>
    ? [args?: CommandArgs<C>, options?: InvokeOptions]
    : [args: CommandArgs<C>, options?: InvokeOptions];

type AllEvents = Events & PageEvents;
export type EventName = Extract<keyof AllEvents, string>;
export type EventPayload<E extends EventName> = AllEvents[E];

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}
export type EventHandler<T = unknown> = (event: BridgeEvent<T>) => void;
export type UnlistenFn = () => void;
export type EventTarget = { kind: 'Any' } | { kind: 'AnyLabel'; label: string } | { kind: 'Window'; label: string };

interface Registration {
  event: string;
  handler: EventHandler<never>;
}

let transport: Transport | undefined;
let nextSubscription = 1;
const registrations = new Map<number, Registration>();

function currentTransport(): Transport {
  if (!transport) {
    const bridge = nativeBridge();
    transport = bridge ? webkitTransport(bridge) : loopbackTransport(windowLabelForPath(window.location.pathname));
  }
  return transport;
}

// Tests put a transport of their own in place.
export function setTransport(replacement: Transport | undefined): void {
  transport = replacement;
  registrations.clear();
}

export function currentWindowLabel(): string {
  return currentTransport().windowLabel;
}

export function invoke<C extends CommandName>(command: C, ...[args, options]: InvokeRest<C>): Promise<CommandResult<C>> {
  return currentTransport().invoke(command, (args ?? {}) as Record<string, unknown> | RawBody, options) as Promise<
    CommandResult<C>
  >;
}

// An error as text: a plain text as it is, an object by its message.
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error !== null && typeof error === 'object' && 'message' in error && typeof error.message === 'string') {
    return error.message;
  }
  return String(error);
}

export async function listen<E extends EventName>(
  event: E,
  handler: EventHandler<EventPayload<E>>,
  _options?: { target?: string | EventTarget },
): Promise<UnlistenFn> {
  const id = nextSubscription++;
  registrations.set(id, { event, handler: handler as EventHandler<never> });
  // Events reach a page only when they are meant for its window, so the target
  // needs no filtering here.
  const remove = await currentTransport().subscribe(event, (payload) => {
    const registration = registrations.get(id);
    if (registration) {
      (registration.handler as EventHandler<EventPayload<E>>)({ event, id, payload: payload as EventPayload<E> });
    }
  });
  return () => {
    // The local registration goes first, so no handler runs after this call.
    registrations.delete(id);
    remove();
  };
}

export function once<E extends EventName>(
  event: E,
  handler: EventHandler<EventPayload<E>>,
  options?: { target?: string | EventTarget },
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined;
  let fired = false;
  const subscription = listen(
    event,
    (delivered) => {
      if (fired) return;
      fired = true;
      registrations.delete(delivered.id);
      unlisten?.();
      handler(delivered);
    },
    options,
  );
  return subscription.then((remove) => {
    unlisten = remove;
    if (fired) remove();
    return remove;
  });
}

// Windows send the events of PageEvents to every window.
export function emit<E extends keyof PageEvents>(
  event: E,
  ...[payload]: PageEvents[E] extends null ? [] : [PageEvents[E]]
): Promise<null> {
  return invoke('plugin:event|emit', { event, payload: payload ?? null });
}

// Subscribes for as long as `isClosed` is false: a subscription that completes
// after its owner went away is removed at once, and a delivery after the close
// is dropped. Returns the removal for the owner's clean-up.
export function subscribeWhileOpen<E extends EventName>(
  event: E,
  handler: (payload: EventPayload<E>) => void,
  isClosed: () => boolean,
): () => void {
  let remove: UnlistenFn | undefined;
  listen(event, (delivered) => {
    if (!isClosed()) handler(delivered.payload);
  }).then(
    (unlisten) => {
      if (isClosed()) unlisten();
      else remove = unlisten;
    },
    (error: unknown) => console.error(`Failed to listen for ${event}:`, error),
  );
  return () => remove?.();
}
