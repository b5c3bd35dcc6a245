import { useEffect, useState } from 'react';

// Bytes a command returned, shown through a temporary address released with its owner.
// `load` runs again when `key` changes; a failure leaves the address null and sets `failed`.
export function useObjectUrlState(key: string | null, load: () => Promise<number[]>, type: string): { url: string | null; failed: boolean } {
  const [state, setState] = useState<{ url: string | null; failed: boolean }>({ url: null, failed: false });
  useEffect(() => {
    if (key === null) return undefined;
    let cancelled = false;
    let created: string | null = null;
    load().then(
      (bytes) => {
        if (cancelled) return;
        created = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type }));
        setState({ url: created, failed: false });
      },
      (error: unknown) => {
        console.error('[History] image not loaded:', error);
        if (!cancelled) setState({ url: null, failed: true });
      },
    );
    return () => {
      cancelled = true;
      if (created) URL.revokeObjectURL(created);
      setState({ url: null, failed: false });
    };
    // `load` belongs to `key`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, type]);
  return state;
}

export function useObjectUrl(key: string | null, load: () => Promise<number[]>, type: string): string | null {
  return useObjectUrlState(key, load, type).url;
}
