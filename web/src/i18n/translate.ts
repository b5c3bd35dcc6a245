import type { Dictionary, DictionaryValue } from './dictionary';
import { zhCN } from './zh-CN';

// The interface language is fixed at build time; there is no switch at run time.
export const INTERFACE_LANGUAGE = 'zh-CN';
const dictionaries: Record<string, Dictionary> = { [INTERFACE_LANGUAGE]: zhCN };

// The edition this build belongs to; selects the sign-in method and a few defaults.
export const EDITION_CHANNEL: string = 'cn';
export function isCnEdition(): boolean {
  return EDITION_CHANNEL === 'cn';
}

export type PlaceholderValues = Record<string, string | number | boolean | null | undefined>;

// Every key that leads to a text of the dictionary ("common.save",
// "onboarding.privacy.items.1.title"): a key the dictionary lacks fails to compile.
type KeysOf<Node, Path extends string> = Node extends string
  ? Path
  : Node extends readonly unknown[]
    ? { [I in keyof Node & `${number}`]: KeysOf<Node[I], `${Path}.${I}`> }[keyof Node & `${number}`]
    : { [K in keyof Node & string]: KeysOf<Node[K], Path extends '' ? K : `${Path}.${K}`> }[keyof Node & string];
export type TranslationKey = KeysOf<typeof zhCN, ''>;

const PLACEHOLDER = /\{(\w+)\}/g;

// The text of a dotted key ("common.save"); a missing key, or one that ends at a
// group, yields the key itself with a console warning, never an exception.
export function translate(key: TranslationKey, values?: PlaceholderValues): string {
  return translateBuilt(key, values);
}

// For the few keys built at run time from a group and a value
// ("audioDevice.types." + a device type), which the compiler cannot check.
export function translateBuilt(key: string, values?: PlaceholderValues): string {
  let node: DictionaryValue | undefined = dictionaries[INTERFACE_LANGUAGE];
  for (const segment of key.split('.')) {
    if (node === undefined || typeof node !== 'object' || !Object.hasOwn(node, segment)) {
      console.warn(`[i18n] Missing translation: ${key}`);
      return key;
    }
    node = (node as Record<string, DictionaryValue>)[segment];
  }
  if (typeof node !== 'string') {
    console.warn(`[i18n] Invalid translation value for: ${key}`);
    return key;
  }
  if (values === undefined) return node;
  return node.replace(PLACEHOLDER, (whole, name: string) => {
    const value = values[name];
    return value === undefined || value === null ? whole : String(value);
  });
}

export const t = translate;
