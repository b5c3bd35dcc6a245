import { invoke } from '../bridge/bridge';
import type { HotkeyCombo } from '../hotkey/key-names';
import type { AppConfig } from '../shell/config';
import { STORAGE, writeStored } from './resume';

const usable = (combo: HotkeyCombo | null | undefined): boolean => (combo?.keys?.length ?? 0) > 0;

export function hasUsableHotkey(config: AppConfig): boolean {
  if (config.unified_hotkey_mode) return usable(config.unified_hotkey);
  return usable(config.recording_hotkey) || usable(config.freemode_hotkey);
}

// A profile must leave onboarding with a hotkey, so that the first press records.
async function ensureHotkey(): Promise<void> {
  const config = await invoke('get_config');
  if (!hasUsableHotkey(config)) {
    const fallback: AppConfig = {
      ...config,
      unified_hotkey: usable(config.unified_hotkey) ? config.unified_hotkey : { keys: ['RAlt'], block_keys: true },
      unified_hotkey_mode: 'ShortPressRecord',
      short_press_action: config.short_press_action ?? 'VoiceInput',
      long_press_action: config.long_press_action ?? 'VoiceAssistant',
    };
    await invoke('save_config', { config: fallback, source: 'onboarding.hotkey_fallback' });
  }
}

// Everything the end of onboarding sets up; each part's failure is logged and the rest goes on.
export async function finishOnboarding(): Promise<void> {
  writeStored(STORAGE.completed, 'true');
  writeStored(STORAGE.seenWhatsNew, 'true');
  for (const key of [STORAGE.stepIndex, STORAGE.flowVersion, STORAGE.roleEligible]) writeStored(key, null);
  await ensureHotkey().catch((error: unknown) => console.error('[Onboarding] hotkey fallback failed:', error));
  // Hotkeys and the mouse monitor were stopped for the flow; every desktop needs
  // the hotkeys back, and the native side restarts the monitor for whatever
  // needs it (the mouse trigger, Total Recall's click frames).
  await invoke('resume_global_hotkeys').catch(() => undefined);
  await invoke('init_mouse_monitor', {}).catch(() => undefined);
  try {
    await invoke('plugin:autostart|enable');
    window.dispatchEvent(new CustomEvent('autostart-changed', { detail: { enabled: true } }));
  } catch (error) {
    console.error('[Onboarding] autostart failed:', error);
  }
  for (const name of ['reload-config', 'permissions-ready', 'refresh-settings']) window.dispatchEvent(new Event(name));
}
