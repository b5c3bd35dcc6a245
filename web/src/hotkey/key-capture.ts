import type { TranslationKey } from '../i18n/translate';

// The stored key name of a keyboard event's physical key code; null for keys a
// hotkey cannot use (the numeric keypad, media keys).
const CODE_NAMES: Record<string, string> = {
  ControlLeft: 'LCtrl', ControlRight: 'RCtrl', ShiftLeft: 'LShift', ShiftRight: 'RShift',
  AltLeft: 'LAlt', AltRight: 'RAlt', MetaLeft: 'LWin', OSLeft: 'LWin', MetaRight: 'RWin', OSRight: 'RWin',
  ArrowUp: 'UpArrow', ArrowDown: 'DownArrow', ArrowLeft: 'LeftArrow', ArrowRight: 'RightArrow',
  BracketLeft: 'LeftBracket', BracketRight: 'RightBracket', Backquote: 'Backtick',
};
const SAME_WORD = new Set([
  'CapsLock', 'Space', 'Enter', 'Tab', 'Backspace', 'Escape', 'Delete', 'Insert', 'NumLock', 'ScrollLock',
  'PrintScreen', 'Pause', 'Home', 'End', 'PageUp', 'PageDown', 'Minus', 'Equal', 'Semicolon', 'Quote', 'Comma',
  'Period', 'Slash', 'Backslash',
]);

export function storedKeyName(code: string): string | null {
  if (Object.hasOwn(CODE_NAMES, code)) return CODE_NAMES[code] as string;
  if (SAME_WORD.has(code)) return code;
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1] as string;
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return `Num${digit[1]}`;
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  return null;
}

const MODIFIERS: Record<string, string> = {
  LCtrl: 'Ctrl', RCtrl: 'Ctrl', LShift: 'Shift', RShift: 'Shift', LAlt: 'Alt', RAlt: 'Alt', LWin: 'Win', RWin: 'Win',
};
const SYMBOLS: Record<string, string> = {
  Minus: '-', Equal: '=', LeftBracket: '[', RightBracket: ']', Semicolon: ';', Quote: "'", Comma: ',', Period: '.',
  Slash: '/', Backslash: '\\', Backtick: '`', UpArrow: '↑', DownArrow: '↓', LeftArrow: '←', RightArrow: '→',
};

export const isModifier = (key: string): boolean => Object.hasOwn(MODIFIERS, key);
const isAlphanumeric = (key: string): boolean => /^([A-Z]|Num[0-9])$/.test(key);

// The name without its side, used to compare with the reserved combinations and in messages.
export function genericKeyName(key: string): string {
  if (isModifier(key)) return MODIFIERS[key] as string;
  if (Object.hasOwn(SYMBOLS, key)) return SYMBOLS[key] as string;
  const digit = /^Num([0-9])$/.exec(key);
  return digit ? (digit[1] as string) : key;
}

// Combinations Windows keeps for itself, as generic names.
const RESERVED = [
  'Ctrl+C', 'Ctrl+V', 'Ctrl+X', 'Ctrl+Z', 'Ctrl+Y', 'Ctrl+R', 'Ctrl+A', 'Ctrl+F', 'Ctrl+G', 'Ctrl+O', 'Ctrl+S',
  'Ctrl+P', 'Ctrl+N', 'Ctrl+T', 'Ctrl+W', 'Ctrl+Home', 'Ctrl+End', 'Ctrl+Backspace', 'Ctrl+Delete', 'Ctrl+K',
  'Ctrl+=', 'Ctrl+-', 'Ctrl+Alt+Delete', 'Ctrl+Shift+Esc', 'Ctrl+Shift+T', 'Alt+Tab', 'Alt+F4', 'Alt+←', 'Alt+→',
  'Alt+PrintScreen', 'F5', 'F11', 'Home', 'End', 'PrintScreen', 'Win+E', 'Win+R', 'Win+L', 'Win+D', 'Win+Tab',
  'Win+I', 'Win+S', 'Win+X', 'Win+P', 'Win+Q', 'Win+U', 'Win+B', 'Win+↑', 'Win+↓',
].map((combination) => new Set(combination.split('+')));

export function isReservedCombination(keys: readonly string[]): boolean {
  const names = new Set(keys.map(genericKeyName));
  return RESERVED.some((reserved) => reserved.size === names.size && [...names].every((name) => reserved.has(name)));
}

export interface CaptureRejection {
  message: TranslationKey;
  values?: Record<string, string>;
}

const BOTH_SIDES = [['LCtrl', 'RCtrl'], ['LShift', 'RShift'], ['LAlt', 'RAlt'], ['LWin', 'RWin']];

// The first rule a captured combination breaks, or null when it can be a hotkey.
export function checkCapturedKeys(keys: readonly string[]): CaptureRejection | null {
  if (keys.length === 0) return { message: 'settings.hotkey.pressAtLeastOneKey' };
  if (keys.length > 3) return { message: 'settings.hotkey.maxThreeKeys' };
  if (!keys.some((key) => isModifier(key) || !isAlphanumeric(key))) {
    return { message: 'settings.hotkey.requireModifierOrSpecial', values: { modifiers: 'Ctrl/Shift/Alt/Win' } };
  }
  if (BOTH_SIDES.some(([left, right]) => keys.includes(left as string) && keys.includes(right as string))) {
    return { message: 'settings.hotkey.noBothSidesModifier' };
  }
  if (keys.length === 1 && keys[0] === 'LCtrl') return { message: 'settings.hotkey.leftCtrlReserved' };
  if (isReservedCombination(keys)) {
    return { message: 'settings.hotkey.windowsReservedHotkey', values: { shortcut: keys.map(genericKeyName).join('+') } };
  }
  return null;
}
