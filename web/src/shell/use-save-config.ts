import { useCallback, useEffect, useRef, useState } from 'react';
import { t } from '../i18n/translate';
import type { AppConfig, SaveConfig } from './config';
import { saveConfig as sendConfig } from './config-save';

const SAVED_MESSAGE_MS = 3_000;
const DEFAULT_SOURCE = 'frontend.save_config';

// The shell's save of the configuration. Saving the configuration held in
// memory (no object given) shows the success line for 3 s; a save of a given
// object stays silent. A failure is logged and passed on.
export function useSaveConfig(current: () => AppConfig): { saveConfig: SaveConfig; savedMessage: string } {
  const [savedMessage, setSavedMessage] = useState('');
  const latest = useRef(current);
  latest.current = current;
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const saveConfig: SaveConfig = useCallback(async (given, source = DEFAULT_SOURCE) => {
    try {
      await sendConfig(given ?? latest.current(), source);
    } catch (error) {
      console.error('Failed to save config: ', error);
      throw error;
    }
    if (given !== undefined) return;
    setSavedMessage(t('common.configSaved'));
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setSavedMessage(''), SAVED_MESSAGE_MS);
  }, []);

  return { saveConfig, savedMessage };
}
