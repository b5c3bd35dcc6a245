import type { HotkeyCombo } from '../../bridge/native.generated';
import type { AppConfig } from '../../shell/config';
import type { PressAction } from '../derive';

// The wizard's action choice and how it is stored.
export type ActionChoice = 'voice_input' | 'assistant' | 'none';
export const ACTION_CHOICES: readonly ActionChoice[] = ['voice_input', 'assistant', 'none'];
const STORED_ACTIONS: Record<ActionChoice, PressAction> = { voice_input: 'VoiceInput', assistant: 'VoiceAssistant', none: 'None' };

export type Habit = 'toggle' | 'hold' | null;

const usable = (combo: HotkeyCombo | null | undefined): combo is HotkeyCombo => (combo?.keys.length ?? 0) > 0;

// The combinations an older two-hotkey configuration offers the unified scheme.
export interface UpgradeCombos {
  defaultUnified: HotkeyCombo;
  hold: HotkeyCombo | null;
  toggle: HotkeyCombo | null;
}

export function upgradeCombos(config: AppConfig): UpgradeCombos {
  const defaultUnified = usable(config.unified_hotkey) ? config.unified_hotkey : { keys: ['RAlt'], block_keys: true };
  const hold = usable(config.recording_hotkey) ? config.recording_hotkey : null;
  const toggle = usable(config.freemode_hotkey) ? config.freemode_hotkey : hold ? null : defaultUnified;
  return { defaultUnified, hold, toggle };
}

// The one hotkey of the unified scheme: what the user recorded, else the habit's own combination.
export function unifiedCombo({ defaultUnified, hold, toggle }: UpgradeCombos, habit: Habit, recorded: string[] | null): HotkeyCombo {
  if (recorded) return { keys: recorded, block_keys: true };
  if (habit === 'hold') return hold ?? toggle ?? defaultUnified;
  return toggle ?? hold ?? defaultUnified;
}

export function upgradedConfig(config: AppConfig, combo: HotkeyCombo, shortPress: ActionChoice, longPress: ActionChoice): AppConfig {
  const mode = shortPress === 'voice_input' || longPress !== 'voice_input' ? 'ShortPressRecord' : 'LongPressRecord';
  return {
    ...config,
    unified_hotkey_mode: mode,
    unified_hotkey: combo,
    short_press_action: STORED_ACTIONS[shortPress],
    long_press_action: STORED_ACTIONS[longPress],
  };
}

// The configuration read back holds what was saved (the keys in the same order).
export function savedAsIntended(readBack: AppConfig, saved: AppConfig): boolean {
  return (
    readBack.unified_hotkey_mode === saved.unified_hotkey_mode &&
    readBack.short_press_action === saved.short_press_action &&
    readBack.long_press_action === saved.long_press_action &&
    (readBack.unified_hotkey?.block_keys ?? false) === (saved.unified_hotkey?.block_keys ?? false) &&
    JSON.stringify(readBack.unified_hotkey?.keys ?? []) === JSON.stringify(saved.unified_hotkey?.keys ?? [])
  );
}
