import { useEffect, useRef } from 'react';
import { subscribeWhileOpen, type EventName, type EventPayload } from './bridge';

// Listens to a native event while the component is mounted; the handler may
// change between renders without a new subscription.
export function useBridgeEvent<E extends EventName>(event: E, handler: (payload: EventPayload<E>) => void): void {
  useBridgeEvents({ [event]: handler } as EventHandlers);
}

export type EventHandlers = { [E in EventName]?: (payload: EventPayload<E>) => void };

// Listens to several events while the component is mounted, one handler each.
// The set of event names is fixed at the first render; the handlers may change.
export function useBridgeEvents(handlers: EventHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const names = useRef(Object.keys(handlers) as EventName[]);
  useEffect(() => {
    let closed = false;
    const removals = names.current.map((event) =>
      subscribeWhileOpen(
        event,
        (payload) => (latest.current[event] as ((payload: unknown) => void) | undefined)?.(payload),
        () => closed,
      ),
    );
    return () => {
      closed = true;
      for (const remove of removals) remove();
    };
  }, []);
}
