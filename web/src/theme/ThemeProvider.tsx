import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  publishTheme,
  resolveTheme,
  setNativeTheme,
  toThemeMode,
  watchSystemTheme,
  type ResolvedTheme,
  type ThemeMode,
} from './theme';

export interface ThemeContextValue {
  themeMode: ThemeMode;
  resolvedTheme: ResolvedTheme;
  setThemeMode(mode: ThemeMode): void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

// The main window's theme: follows the configuration's `theme`, and while the
// mode is "system", the system's colour-scheme preference.
export function ThemeProvider({
  children,
  configTheme,
  onSaveTheme,
}: {
  children: ReactNode;
  configTheme: unknown;
  onSaveTheme: (patch: { theme: ThemeMode }) => Promise<void>;
}) {
  const [themeMode, setMode] = useState<ThemeMode>(() => toThemeMode(configTheme));
  const [resolvedTheme, setResolved] = useState<ResolvedTheme>(() => resolveTheme(toThemeMode(configTheme)));
  const applied = useRef(0);

  const apply = useCallback(async (mode: ThemeMode) => {
    const generation = ++applied.current;
    await setNativeTheme(mode);
    if (generation !== applied.current) return;
    const resolved = resolveTheme(mode);
    publishTheme(resolved);
    setResolved(resolved);
  }, []);

  useEffect(() => {
    const mode = toThemeMode(configTheme);
    setMode(mode);
    void apply(mode);
  }, [configTheme, apply]);

  useEffect(() => {
    if (themeMode !== 'system') return undefined;
    return watchSystemTheme(() => {
      const resolved = resolveTheme('system');
      publishTheme(resolved);
      setResolved(resolved);
      void setNativeTheme('system');
    });
  }, [themeMode]);

  useEffect(() => {
    const frame = requestAnimationFrame(() => document.documentElement.classList.remove('no-transition'));
    return () => cancelAnimationFrame(frame);
  }, []);

  const setThemeMode = useCallback(
    (mode: ThemeMode) => {
      setMode(mode);
      void apply(mode);
      onSaveTheme({ theme: mode }).catch((error: unknown) => console.error('[Theme] Failed to save config:', error));
    },
    [apply, onSaveTheme],
  );

  const value = useMemo(() => ({ themeMode, resolvedTheme, setThemeMode }), [themeMode, resolvedTheme, setThemeMode]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within a ThemeProvider');
  return value;
}
