// What a window keeps over a new load of its page, such as the one after its
// web process ended (a crash, the out-of-memory killer): the page's session
// storage outlives the process, while a new start of the application begins
// a new session. Storage failures only lose what was kept.

// The value kept under `key`, when `accept` (any, without it) tells that the page can still use it.
export function keptInSession(key: string, accept: (kept: string) => boolean = () => true): string | null {
  try {
    const kept = sessionStorage.getItem(key);
    return kept !== null && accept(kept) ? kept : null;
  } catch {
    return null;
  }
}

export function keepInSession(key: string, value: string): void {
  try {
    sessionStorage.setItem(key, value);
  } catch {
    // Kept no longer: a new load starts afresh.
  }
}
