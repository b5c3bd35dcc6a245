import { useCallback, useEffect, useState } from 'react';
import { invoke } from '../../../bridge/bridge';

// Whether the application starts with the desktop, as the autostart module
// reports it (not a configuration key). Asked only once onboarding is done.
export function useAutostart(refreshTrigger: number): { enabled: boolean; set: (on: boolean) => void } {
  const [enabled, setEnabled] = useState(false);
  const read = useCallback(() => {
    invoke('plugin:autostart|is_enabled')
      .then(setEnabled)
      .catch((error: unknown) => console.error('[Settings] Failed to read autostart:', error));
  }, []);

  useEffect(() => {
    if (localStorage.getItem('hasCompletedOnboarding') === 'true') read();
  }, [read]);
  useEffect(() => {
    if (refreshTrigger > 0) read();
  }, [refreshTrigger, read]);
  useEffect(() => {
    const onAutostart = (event: Event) => {
      const detail = (event as CustomEvent<{ enabled?: unknown } | null>).detail;
      if (typeof detail?.enabled === 'boolean') setEnabled(detail.enabled);
    };
    window.addEventListener('permissions-ready', read);
    window.addEventListener('refresh-settings', read);
    window.addEventListener('autostart-changed', onAutostart);
    return () => {
      window.removeEventListener('permissions-ready', read);
      window.removeEventListener('refresh-settings', read);
      window.removeEventListener('autostart-changed', onAutostart);
    };
  }, [read]);

  const set = (on: boolean) => {
    setEnabled(on);
    invoke(on ? 'plugin:autostart|enable' : 'plugin:autostart|disable').catch((error: unknown) => {
      console.error('[Settings] Failed to switch autostart:', error);
      setEnabled(!on);
    });
  };
  return { enabled, set };
}
