import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { invoke } from '../bridge/bridge';
import type { MouseTriggerConfig } from '../bridge/native.generated';
import type { AppConfig, ConfigSetter } from '../shell/config';
import { deriveHotkeyState, type HotkeyState } from './derive';

export interface HotkeyContextValue extends HotkeyState {
  updateMouseTrigger: (enabled: boolean) => Promise<void>;
  refreshHotkey: () => Promise<void>;
}

const HotkeyContext = createContext<HotkeyContextValue | null>(null);

function logDerived(verb: 'Updated' | 'Loaded', state: HotkeyState): void {
  console.log(`[HotkeyContext] ${verb} recording_hotkey:`, state.unifiedHotkey);
  console.log(`[HotkeyContext] ${verb} freemode_hotkey:`, state.freemodeHotkey);
  console.log(`[HotkeyContext] ${verb} short_press_action:`, state.shortPressAction);
  console.log(`[HotkeyContext] ${verb} long_press_action:`, state.longPressAction);
  console.log(`[HotkeyContext] ${verb} enable_mouse_trigger:`, state.enableMouseTrigger);
}

export function HotkeyProvider({
  children,
  config,
  setConfig,
}: {
  children: ReactNode;
  config: AppConfig;
  setConfig: ConfigSetter;
}) {
  const [state, setState] = useState<HotkeyState>(() => deriveHotkeyState(config));

  useEffect(() => {
    const derived = deriveHotkeyState(config);
    logDerived('Updated', derived);
    setState(derived);
  }, [config]);

  const updateMouseTrigger = useCallback(
    async (enabled: boolean) => {
      const button = enabled ? 'middle' : null;
      const mouseConfig: MouseTriggerConfig = { recording_button: button, freemode_button: button };
      try {
        await invoke('update_mouse_config', { enabled, config: mouseConfig });
      } catch (error) {
        console.error('[HotkeyContext] Failed to update mouse trigger:', error);
        throw error;
      }
      setState((previous) => ({ ...previous, enableMouseTrigger: enabled }));
      setConfig((previous) => ({ ...previous, enable_mouse_trigger: enabled, mouse_trigger: mouseConfig }));
    },
    [setConfig],
  );

  const refreshHotkey = useCallback(async () => {
    try {
      const fresh = await invoke('get_config');
      const derived = deriveHotkeyState(fresh);
      logDerived('Loaded', derived);
      setState(derived);
    } catch (error) {
      console.error('[HotkeyContext] Failed to load hotkey:', error);
    }
  }, []);

  const value = useMemo(() => ({ ...state, updateMouseTrigger, refreshHotkey }), [state, updateMouseTrigger, refreshHotkey]);
  return <HotkeyContext.Provider value={value}>{children}</HotkeyContext.Provider>;
}

export function useHotkey(): HotkeyContextValue {
  const value = useContext(HotkeyContext);
  if (!value) throw new Error('useHotkey must be used within a HotkeyProvider');
  return value;
}
