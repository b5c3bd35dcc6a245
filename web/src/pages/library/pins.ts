// The sidebar favourites' pin list in the main window's local storage, with
// the one-time moves that earlier versions' lists go through when read.

export const PINS_KEY = 'orv_library_pins';
const ALWAYS_LOADED_FLAG = 'orv_library_always_loaded_pins_v2';
const INPUT_PROMOTED_FLAG = 'orv_input_pins_promoted_v1';
const SKILLS_PROMOTED_FLAG = 'orv_skills_after_faq_promoted_v2';

export const ABOUT_ME_ID = '关于我';
export const BUSINESS_FAQ_ID = '常用资料';
const RETIRED_PIN = 'Orvane常见问题';

export const DEFAULT_PINS = ['style', 'dict', ABOUT_ME_ID, BUSINESS_FAQ_ID, 'skills'];

const LEGACY_NAMES: Record<string, string> = {
  常见问题: BUSINESS_FAQ_ID,
  常用回复模板: '常用回复',
  快捷短语: '常用回复',
};

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function unique(keys: string[]): string[] {
  return [...new Set(keys)];
}

export function savePins(storage: Storage, pins: string[]): void {
  try {
    storage.setItem(PINS_KEY, JSON.stringify(unique(pins)));
    storage.setItem(ALWAYS_LOADED_FLAG, 'true');
  } catch {
    // The list still works until the window closes.
  }
}

function setFlag(storage: Storage, key: string): void {
  try {
    storage.setItem(key, 'true');
  } catch {
    // As above.
  }
}

function defaultPins(storage: Storage): string[] {
  savePins(storage, DEFAULT_PINS);
  setFlag(storage, INPUT_PROMOTED_FLAG);
  setFlag(storage, SKILLS_PROMOTED_FLAG);
  return [...DEFAULT_PINS];
}

function migrate(storage: Storage, stored: unknown[]): string[] {
  const renamed = stored.filter((key): key is string => typeof key === 'string').map((key) => LEGACY_NAMES[key] ?? key);
  let pins = unique(renamed);
  if (storage.getItem(ALWAYS_LOADED_FLAG) === 'true') {
    if (JSON.stringify(pins) !== JSON.stringify(stored)) savePins(storage, pins);
  } else {
    const builtin = [ABOUT_ME_ID, BUSINESS_FAQ_ID];
    pins = [...builtin, ...pins.filter((key) => !builtin.includes(key) && key !== RETIRED_PIN)];
    savePins(storage, pins);
  }
  if (storage.getItem(INPUT_PROMOTED_FLAG) !== 'true') {
    const promoted = ['style', 'dict'].filter((key) => pins.includes(key));
    pins = [...promoted, ...pins.filter((key) => !promoted.includes(key))];
    savePins(storage, pins);
    setFlag(storage, INPUT_PROMOTED_FLAG);
  }
  if (storage.getItem(SKILLS_PROMOTED_FLAG) !== 'true') {
    pins = pins.filter((key) => key !== 'skills');
    const faq = pins.indexOf(BUSINESS_FAQ_ID);
    pins.splice(faq < 0 ? pins.length : faq + 1, 0, 'skills');
    savePins(storage, pins);
    setFlag(storage, SKILLS_PROMOTED_FLAG);
  }
  return pins;
}

export function readPins(storage: Storage): string[] {
  try {
    const text = storage.getItem(PINS_KEY);
    if (text === null) return defaultPins(storage);
    const stored: unknown = JSON.parse(text);
    if (!Array.isArray(stored)) return defaultPins(storage);
    return migrate(storage, stored);
  } catch {
    return defaultPins(storage);
  }
}

// `key` taken out and put before `target` (at the end when there is none).
export function movePin(pins: string[], key: string, target: string | null): string[] {
  if (target === key) return pins;
  const rest = pins.filter((pin) => pin !== key);
  const at = target === null ? -1 : rest.indexOf(target);
  rest.splice(at < 0 ? rest.length : at, 0, key);
  return rest;
}

export function renamePin(pins: string[], oldId: string, newId: string): string[] {
  if (oldId === newId || !pins.includes(oldId)) return pins;
  return unique(pins.map((pin) => (pin === oldId ? newId : pin)));
}
