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

export async function saveConfig(config: AppConfig, source: string): Promise<void> {
  await invoke('save_config', { config, source, ...(lastRead ? { base: lastRead } : {}) });
  lastRead = config;
}
