import { describe, expect, it } from 'vitest';
import { DEFAULT_PINS, movePin, readPins, renamePin } from '../../src/pages/library/pins';

function storage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

const ALL_FLAGS = {
  orv_library_always_loaded_pins_v2: 'true',
  orv_input_pins_promoted_v1: 'true',
  orv_skills_after_faq_promoted_v2: 'true',
};

describe('pin list reading', () => {
  it.each<[string, Record<string, string>, string[]]>([
    ['first start', {}, DEFAULT_PINS],
    ['a list that is not an array', { orv_library_pins: '{"a":1}' }, DEFAULT_PINS],
    ['unreadable JSON', { orv_library_pins: '[' }, DEFAULT_PINS],
    ['a legacy list', { orv_library_pins: '["常见问题","快捷短语","dict"]' }, ['dict', '关于我', '常用资料', 'skills', '常用回复']],
    ['the retired built-in note', { orv_library_pins: '["Orvane常见问题","x"]' }, ['关于我', '常用资料', 'skills', 'x']],
    ['a migrated list with repeats and non-texts', { ...ALL_FLAGS, orv_library_pins: '["x",1,"常用回复模板","x","快捷短语"]' }, ['x', '常用回复']],
    ['a migrated list without 常用资料', { ...ALL_FLAGS, orv_skills_after_faq_promoted_v2: 'false', orv_library_pins: '["x"]' }, ['x', 'skills']],
  ])('%s', (_, entries, expected) => {
    const store = storage(entries);
    expect(readPins(store)).toEqual(expected);
    expect(JSON.parse(store.map.get('orv_library_pins') as string)).toEqual(expected);
    for (const flag of Object.keys(ALL_FLAGS)) expect(store.map.get(flag)).toBe('true');
  });

  it('runs the one-time moves once: a later read keeps the order the user made', () => {
    const store = storage({ orv_library_pins: '["skills","x","dict","style"]' });
    expect(readPins(store)).toEqual(['style', 'dict', '关于我', '常用资料', 'skills', 'x']);
    store.map.set('orv_library_pins', '["x","skills","dict"]');
    expect(readPins(store)).toEqual(['x', 'skills', 'dict']);
  });

  it('storage that throws still gives the default list', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(readPins(broken)).toEqual(DEFAULT_PINS);
  });
});

describe('pin moves', () => {
  it.each<[string, string | null, string[]]>([
    ['d', 'b', ['a', 'd', 'b', 'c']],
    ['a', 'c', ['b', 'a', 'c']],
    ['a', null, ['b', 'c', 'a']],
    ['b', 'b', ['a', 'b', 'c']],
  ])('%s before %s', (key, target, expected) => {
    expect(movePin(['a', 'b', 'c'], key, target)).toEqual(expected);
  });

  it('a rename keeps the pin in place', () => {
    expect(renamePin(['a', 'old', 'b'], 'old', 'new')).toEqual(['a', 'new', 'b']);
    expect(renamePin(['a'], 'old', 'new')).toEqual(['a']);
  });
});
