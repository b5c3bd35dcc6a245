import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { zhCN } from '../../src/i18n/zh-CN';
import { translateBuilt as translate } from '../../src/i18n/translate';

describe('translate', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['a text', 'common.save', undefined, '保存', null],
    ['a text over two lines', 'hotkeyUpgrade.introShortPressDesc', undefined, '按一下开始说话\n再按一下结束', null],
    ['a group gives its key', 'common', undefined, 'common', '[i18n] Invalid translation value for: common'],
    ['an unknown member gives its key', 'common.noSuchText', undefined, 'common.noSuchText', '[i18n] Missing translation: common.noSuchText'],
    ['an empty segment is missing', 'common..save', undefined, 'common..save', '[i18n] Missing translation: common..save'],
    ['a list entry by index', 'onboarding.privacy.items.1.title', undefined, '选择你信任的模型服务商', null],
    ['a list index past the end', 'onboarding.privacy.items.3.title', undefined, 'onboarding.privacy.items.3.title',
      '[i18n] Missing translation: onboarding.privacy.items.3.title'],
    ['the empty text', 'settings.modelService.parakeetDocsSuffix', undefined, '', null],
    ['an absent placeholder stays', 'home.hotkey.triggerSummary', { shortAction: '直接说' }, '唤起：短按直接说，长按{longAction}', null],
    ['zero is a value', 'dictionary.termCount', { count: 0 }, '共 0 个词条', null],
    ['null and undefined stay', 'dictionary.termCount', { count: null }, '共 {count} 个词条', null],
    ['no values: placeholders kept', 'dictionary.termCount', undefined, '共 {count} 个词条', null],
    ['values are inserted as they are', 'dictionary.termCount', { count: '{count}<b>' }, '共 {count}<b> 个词条', null],
  ])('%s', (_case, key, values, expected, warning) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(translate(key, values)).toBe(expected);
    if (warning) expect(warn).toHaveBeenCalledWith(warning);
    else expect(warn).not.toHaveBeenCalled();
  });
});

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !name.startsWith('zh-CN') ? [path] : [];
  });
}

describe('the dictionary', () => {
  it('holds every text key that the code names', () => {
    const namespaces = Object.keys(zhCN).join('|');
    const keyLiteral = new RegExp(`['"\`]((?:${namespaces})(?:\\.[a-zA-Z0-9]+)+)['"\`]`, 'g');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const used = new Set<string>();
    for (const file of sourceFiles(join(__dirname, '../../src'))) {
      for (const match of readFileSync(file, 'utf8').matchAll(keyLiteral)) {
        const key = match[1] as string;
        if (!key.endsWith('.html')) used.add(key);
      }
    }
    expect(used.size).toBeGreaterThan(50);
    const missing = [...used].filter((key) => {
      const text = translate(key);
      return text === key && text !== '';
    });
    expect(missing).toEqual([]);
    warn.mockRestore();
  });
});
