import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { lastStoredConfig } from '../../shell/config-save';
import { NewestConfig } from '../../shell/held-config';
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
  // Under the shell, the newest configuration of the window, with every
  // page's edits; a page shown alone has its own edits on its last render.
  const newest = useContext(NewestConfig);
  const own = useRef(config);
  const rendered = useRef(config);
  if (rendered.current !== config) {
    rendered.current = config;
    own.current = config;
  }
  const latest = useCallback(() => newest?.() ?? own.current, [newest]);
  const savedHook = useRef(onSaved);
  savedHook.current = onSaved;
  const saveHook = useRef(onSave);
  saveHook.current = onSave;

  const apply = useCallback(
    (next: AppConfig) => {
      own.current = next;
      setConfig(next);
    },
    [setConfig],
  );

  const [autosave] = useState(
    () =>
      new Autosave({
        save: (next) => saveHook.current(next),
        current: latest,
        lastStored: lastStoredConfig,
        replace: apply,
        onStatus: setStatus,
        onSaved: () => savedHook.current?.(),
      }),
  );
  useEffect(() => () => autosave.dispose(), [autosave]);

  return useMemo(
    () => ({
      status,
      latest,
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
    [status, latest, apply, autosave],
  );
}
