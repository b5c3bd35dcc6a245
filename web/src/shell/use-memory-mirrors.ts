import { useCallback, useEffect, useState } from 'react';
import type { MemoryPosition, PageId } from '../pages/page-props';

// Mirrors of the memory center's position (view and item), kept by the shell
// to highlight the sidebar favourites: set by the shell's own navigation and by
// the memory center's "orvane:memory-state" reports, cleared whenever another
// page shows.
export function useMemoryMirrors(currentPage: PageId, showPage: (page: PageId) => void) {
  const [view, setView] = useState<string | null>(null);
  const [itemId, setItemId] = useState<string | null>(null);

  useEffect(() => {
    if (currentPage === 'dictionary') return;
    setView(null);
    setItemId(null);
  }, [currentPage]);

  // An empty view, or no item id at all, leaves that mirror as it is.
  useEffect(() => {
    const onMemoryState = (event: Event) => {
      const detail = (event as CustomEvent<MemoryPosition | null>).detail;
      if (!detail) return;
      if (detail.view) setView(detail.view);
      if ('itemId' in detail) setItemId(detail.itemId ?? null);
    };
    window.addEventListener('orvane:memory-state', onMemoryState);
    return () => window.removeEventListener('orvane:memory-state', onMemoryState);
  }, []);

  const navigateMemory = useCallback(
    (position: MemoryPosition) => {
      setView(position.view ?? 'topics');
      setItemId(position.itemId ?? null);
      showPage('dictionary');
      window.dispatchEvent(new CustomEvent('orvane:navigate-memory', { detail: position }));
    },
    [showPage],
  );

  return { view, itemId, navigateMemory };
}
