import { invoke } from '../bridge/bridge';
import type { AppConfig } from './config';

// The configuration as this window last read it from, or saved it to, the
// native side. A save sends it beside the window's copy, so that the native
// side takes only what the window changed and keeps what changed there
// meanwhile (a microphone chosen, a sign-in).
let lastRead: AppConfig | null = null;

export function rememberReadConfig(config: AppConfig): AppConfig {
  lastRead = config;
  return config;
}

// What the native side holds as far as this window knows.
export function lastStoredConfig(): AppConfig | null {
  return lastRead;
}

// One save at a time: a save sent while another is under way would carry the
// same base, so a change that undoes the earlier one (a switch off, then on)
// would look like no change and be lost.
let saving: Promise<unknown> = Promise.resolve();

export function saveConfig(config: AppConfig, source: string): Promise<void> {
  const sent = saving.then(async () => {
    await invoke('save_config', { config, source, ...(lastRead ? { base: lastRead } : {}) });
    lastRead = config;
  });
  saving = sent.catch(() => undefined);
  return sent;
}
