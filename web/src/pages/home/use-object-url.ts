import { useEffect, useState } from 'react';

// Bytes a command returned, shown through a temporary address released with its owner.
// `load` runs again when `key` changes; a failure leaves the address null.
export function useObjectUrl(key: string | null, load: () => Promise<number[]>, type: string): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (key === null) return undefined;
    let cancelled = false;
    let created: string | null = null;
    load().then(
      (bytes) => {
        if (cancelled) return;
        created = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type }));
        setUrl(created);
      },
      (error: unknown) => console.error('[History] image not loaded:', error),
    );
    return () => {
      cancelled = true;
      if (created) URL.revokeObjectURL(created);
      setUrl(null);
    };
    // `load` belongs to `key`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, type]);
  return url;
}
