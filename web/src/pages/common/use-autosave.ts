import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { lastStoredConfig } from '../../shell/config-save';
import type { AppConfig, ConfigSetter, SaveConfig } from '../../shell/config';
import { Autosave, type SaveStatus } from './autosave';

export interface ConfigEditor {
  status: SaveStatus;
  // The newest configuration, including edits not yet rendered.
  latest: () => AppConfig;
  // Replaces the configuration in memory (no save).
  apply: (next: AppConfig) => void;
  // Replaces it and saves at once; resolves true when stored.
  applyNow: (next: AppConfig) => Promise<boolean>;
  // Replaces it and saves after 500 ms of quiet.
  applyLater: (next: AppConfig, options?: { silent?: boolean }) => void;
  saveNow: () => Promise<boolean>;
  cancelPending: () => void;
  refuse: () => void;
}

// A page's editing of the shell's configuration over the one save path.
export function useConfigEditor(
  config: AppConfig,
  setConfig: ConfigSetter,
  onSave: SaveConfig,
  onSaved?: () => void,
): ConfigEditor {
  const [status, setStatus] = useState<SaveStatus>('idle');
  const latest = useRef(config);
  const rendered = useRef(config);
  if (rendered.current !== config) {
    rendered.current = config;
    latest.current = config;
  }
  const savedHook = useRef(onSaved);
  savedHook.current = onSaved;
  const saveHook = useRef(onSave);
  saveHook.current = onSave;

  const apply = useCallback(
    (next: AppConfig) => {
      latest.current = next;
      setConfig(next);
    },
    [setConfig],
  );

  const [autosave] = useState(
    () =>
      new Autosave({
        save: (next) => saveHook.current(next),
        current: () => latest.current,
        lastStored: lastStoredConfig,
        replace: (next) => {
          latest.current = next;
          setConfig(next);
        },
        onStatus: setStatus,
        onSaved: () => savedHook.current?.(),
      }),
  );
  useEffect(() => () => autosave.dispose(), [autosave]);

  return useMemo(
    () => ({
      status,
      latest: () => latest.current,
      apply,
      applyNow: (next: AppConfig) => {
        apply(next);
        return autosave.now(next);
      },
      applyLater: (next: AppConfig, options?: { silent?: boolean }) => {
        apply(next);
        autosave.later(options);
      },
      saveNow: () => autosave.now(),
      cancelPending: () => autosave.cancel(),
      refuse: () => autosave.refuse(),
    }),
    [status, apply, autosave],
  );
}
