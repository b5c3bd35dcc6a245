import { useCallback, useRef, useState } from 'react';
import { HotkeyProvider } from '../hotkey/HotkeyContext';
import { ThemeProvider } from '../theme/ThemeProvider';
import type { ThemeMode } from '../theme/theme';
import { App } from './App';
import type { AppConfig, ConfigSetter } from './config';
import { rememberReadConfig, saveConfig } from './config-save';

// Owns the main window's one copy of the configuration.
export function ConfiguredApp({ initialConfig }: { initialConfig: AppConfig }) {
  const [config, setConfigState] = useState<AppConfig>(() => rememberReadConfig(initialConfig));
  const latest = useRef(config);
  latest.current = config;
  const setConfig: ConfigSetter = useCallback((next) => setConfigState(next), []);

  const saveTheme = useCallback(async (patch: { theme: ThemeMode }) => {
    const merged = { ...latest.current, ...patch };
    latest.current = merged;
    setConfigState(merged);
    await saveConfig(merged, 'theme.update');
  }, []);

  return (
    <ThemeProvider configTheme={config.theme} onSaveTheme={saveTheme}>
      <HotkeyProvider config={config} setConfig={setConfig}>
        <App config={config} setConfig={setConfig} />
      </HotkeyProvider>
    </ThemeProvider>
  );
}
