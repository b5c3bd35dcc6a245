import { useCallback } from 'react';
import { HotkeyProvider } from '../hotkey/HotkeyContext';
import { ThemeProvider } from '../theme/ThemeProvider';
import type { ThemeMode } from '../theme/theme';
import { App } from './App';
import type { AppConfig } from './config';
import { rememberReadConfig, saveConfig } from './config-save';
import { NewestConfig, useHeldConfig } from './held-config';

// Owns the main window's one copy of the configuration.
export function ConfiguredApp({ initialConfig }: { initialConfig: AppConfig }) {
  const { config, setConfig, newest } = useHeldConfig(() => rememberReadConfig(initialConfig));

  const saveTheme = useCallback(
    async (patch: { theme: ThemeMode }) => {
      const merged = { ...newest(), ...patch };
      setConfig(merged);
      await saveConfig(merged, 'theme.update');
    },
    [newest, setConfig],
  );

  return (
    <NewestConfig.Provider value={newest}>
      <ThemeProvider configTheme={config.theme} onSaveTheme={saveTheme}>
        <HotkeyProvider config={config} setConfig={setConfig}>
          <App config={config} setConfig={setConfig} />
        </HotkeyProvider>
      </ThemeProvider>
    </NewestConfig.Provider>
  );
}
