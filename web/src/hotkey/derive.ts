import type { HotkeyCombo } from './key-names';

export type PressAction = 'VoiceInput' | 'VoiceAssistant' | 'None';

export interface HotkeyState {
  unifiedHotkey: HotkeyCombo | null;
  freemodeHotkey: HotkeyCombo | null;
  shortPressAction: PressAction;
  longPressAction: PressAction;
  enableMouseTrigger: boolean;
}

// The part of the configuration the hotkey views read (snake_case as stored).
export interface HotkeyConfig {
  unified_hotkey?: HotkeyCombo | null;
  freemode_hotkey?: HotkeyCombo | null;
  unified_hotkey_mode?: 'ShortPressRecord' | 'LongPressRecord' | null;
  short_press_action?: PressAction | null;
  long_press_action?: PressAction | null;
  enable_mouse_trigger?: boolean | null;
}

export function deriveHotkeyState(config: HotkeyConfig): HotkeyState {
  const shortPressRecord = (config.unified_hotkey_mode ?? 'ShortPressRecord') === 'ShortPressRecord';
  return {
    unifiedHotkey: config.unified_hotkey ?? null,
    freemodeHotkey: config.freemode_hotkey ?? null,
    shortPressAction: config.short_press_action || (shortPressRecord ? 'VoiceInput' : 'VoiceAssistant'),
    longPressAction: config.long_press_action || (shortPressRecord ? 'VoiceAssistant' : 'VoiceInput'),
    enableMouseTrigger: config.enable_mouse_trigger ?? false,
  };
}
