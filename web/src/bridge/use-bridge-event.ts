import { useEffect, useRef } from 'react';
import { subscribeWhileOpen } from './bridge';

// Listens to a native event while the component is mounted; the handler may
// change between renders without a new subscription.
export function useBridgeEvent<T>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let closed = false;
    const remove = subscribeWhileOpen<T>(event, (payload) => latest.current(payload), () => closed);
    return () => {
      closed = true;
      remove();
    };
  }, [event]);
}
