import { emit, invoke } from '../bridge/bridge';

// The light or dark look: the mode ("system", "light", "dark") resolves to a
// look that is marked on the root element, mirrored in storage for the next
// page load, and announced to the other windows.

export type ThemeMode = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_STORAGE_KEY = 'orvane-theme';
export const THEME_CHANGED_EVENT = 'theme-changed' as const;
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function toThemeMode(value: unknown): ThemeMode {
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

export function watchSystemTheme(onChange: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => undefined;
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}

export function resolveTheme(mode: ThemeMode): ResolvedTheme {
  if (mode === 'system') return systemPrefersDark() ? 'dark' : 'light';
  return mode;
}

export function setRootTheme(theme: ResolvedTheme): void {
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.style.colorScheme = theme;
}

export function storeTheme(theme: ResolvedTheme): void {
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // The next page load then starts in the light look.
  }
}

export function storedTheme(): ResolvedTheme | null {
  try {
    const value = localStorage.getItem(THEME_STORAGE_KEY);
    return value === 'light' || value === 'dark' ? value : null;
  } catch {
    return null;
  }
}

// Marks, stores and announces a resolved look.
export function publishTheme(theme: ResolvedTheme): void {
  setRootTheme(theme);
  storeTheme(theme);
  emit(THEME_CHANGED_EVENT, { theme }).catch(() => undefined);
}

// Sets the native window's frame colour for the mode; its failure changes nothing.
export function setNativeTheme(mode: ThemeMode): Promise<void> {
  return invoke('set_app_theme', { theme: mode }).then(
    () => undefined,
    () => undefined,
  );
}
