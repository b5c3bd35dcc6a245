// Display names of the stored key names that the native side uses.
const DISPLAY_NAMES: Record<string, string> = {
  LCtrl: '左 Ctrl',
  RCtrl: '右 Ctrl',
  LShift: '左 Shift',
  RShift: '右 Shift',
  LAlt: '左 Alt',
  RAlt: '右 Alt',
  LWin: '左 Win',
  RWin: '右 Win',
  CapsLock: 'CapsLock',
  LCmd: '左 Command',
  RCmd: '右 Command',
  LOption: '左 Option',
  ROption: '右 Option',
  LControl: '左 Control',
  RControl: '右 Control',
  Fn: 'Fn',
};

export function keyDisplayName(key: string): string {
  return Object.hasOwn(DISPLAY_NAMES, key) ? (DISPLAY_NAMES[key] as string) : key;
}

export interface HotkeyCombo {
  keys?: string[] | null;
  block_keys?: boolean | null;
}

// A hotkey without keys shows the platform default; repeated names show once.
export function hotkeyDisplayKeys(hotkey: HotkeyCombo | null | undefined): string[] {
  const keys = hotkey?.keys;
  if (!keys || keys.length === 0) return ['Ctrl', 'Win'];
  return [...new Set(keys.map(keyDisplayName))];
}
