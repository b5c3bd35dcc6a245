// A dictionary of interface texts: namespaces, nested groups and lists, texts as leaves.
export type DictionaryValue = string | DictionaryValue[] | { [key: string]: DictionaryValue };
export type Dictionary = { [namespace: string]: DictionaryValue };
