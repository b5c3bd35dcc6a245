import { describe, expect, it } from 'vitest';
import { filterOptions, nextEnabled } from '../../src/pages/common/SearchableSelect';
import { upkeepCorrectionKeys } from '../../src/pages/settings/correction-upkeep';
import { matchLanguages } from '../../src/pages/settings/system/LanguagePicker';
import { LANGUAGES, languageName, supportsLanguage } from '../../src/pages/settings/system/languages';
import { isValidProxyUrl } from '../../src/pages/settings/system/proxy';
import { addChunk, formatSize, percent } from '../../src/pages/settings/about/update-progress';

describe('the manual proxy address', () => {
  it.each([
    ['http://127.0.0.1:7890', true],
    ['http://proxy.example', true],
    ['  HTTPS://proxy.example:443  ', true],
    ['socks5://127.0.0.1:1080', true],
    ['SOCKS5H://proxy:1080', true],
    ['socks5://127.0.0.1', false],
    ['socks5h://proxy', false],
    ['ftp://proxy:21', false],
    ['127.0.0.1:7890', false],
    ['http://', false],
    ['   ', false],
    ['', false],
  ])('%j valid: %s', (address, valid) => {
    expect(isValidProxyUrl(address)).toBe(valid);
  });
});

describe('recognition languages', () => {
  it('lists the 99 languages once each, the common ones first', () => {
    expect(LANGUAGES).toHaveLength(99);
    expect(new Set(LANGUAGES.map((language) => language.code)).size).toBe(99);
    expect(LANGUAGES.slice(0, 4).map((language) => language.native)).toEqual(['English', '简体中文', '繁體中文', '粤语']);
  });

  it.each([
    ['local', 'fr', false],
    ['local', 'zh-Hant', true],
    ['local', 'auto', true],
    ['local', '', true],
    ['volcengine', 'fr', true],
    [undefined, 'fr', true],
  ])('provider %s supports %s: %s', (provider, language, supported) => {
    expect(supportsLanguage(provider, language)).toBe(supported);
  });

  it('names a language in its own words, and an unknown code as the code', () => {
    expect(languageName('de')).toBe('Deutsch');
    expect(languageName('xx')).toBe('xx');
  });

  it('searches code, English and native names, trimmed and case-insensitive', () => {
    expect(matchLanguages(' GERMAN ').map((language) => language.code)).toEqual(['de']);
    expect(matchLanguages('日本').map((language) => language.code)).toEqual(['ja']);
    expect(matchLanguages('zh-hant').map((language) => language.code)).toEqual(['zh-Hant']);
  });
});

describe('the searchable select', () => {
  const options = [
    { value: 'a', label: 'Alpha' },
    { label: 'G', options: [{ value: 'b', label: 'Beta', disabled: true }, { value: 'c', label: 'Gamma' }] },
  ];
  it('filters by label and drops emptied groups', () => {
    expect(filterOptions(options, 'ALP')).toEqual([{ value: 'a', label: 'Alpha' }]);
    expect(filterOptions(options, 'gam')).toEqual([{ label: 'G', options: [{ value: 'c', label: 'Gamma' }] }]);
    expect(filterOptions(options, 'zzz')).toEqual([]);
  });
  it('moves the highlight with wrap-around, over disabled options', () => {
    const flat = [{ value: 'a', label: 'A' }, { value: 'b', label: 'B', disabled: true }, { value: 'c', label: 'C' }];
    expect(nextEnabled(flat, 0, 1)).toBe(2);
    expect(nextEnabled(flat, 2, 1)).toBe(0);
    expect(nextEnabled(flat, 0, -1)).toBe(2);
    expect(nextEnabled([{ value: 'x', label: 'X', disabled: true }], 0, 1)).toBe(-1);
  });
});

describe('the legacy correction keys', () => {
  it.each<[string, string | undefined, string[], string]>([
    ['keeps an available provider', 'zhipu', ['openai', 'zhipu'], 'zhipu'],
    ['moves an unavailable one to openai', 'zhipu', ['volcengine', 'openai'], 'openai'],
    ['else to the first entry', 'zhipu', ['volcengine', 'qwen'], 'volcengine'],
    ['keeps a set one while the list is empty', 'zhipu', [], 'zhipu'],
    ['fills an unset one with openai', undefined, ['qwen', 'openai'], 'openai'],
    ['else volcengine', undefined, ['qwen', 'volcengine'], 'volcengine'],
    ['else openai with no list', undefined, [], 'openai'],
  ])('%s', (_name, provider, available, expected) => {
    expect(upkeepCorrectionKeys({ corrector_provider: provider }, available).corrector_provider).toBe(expected);
  });

  it('fills missing keys once and then leaves the configuration as it is', () => {
    const filled = upkeepCorrectionKeys({ corrector_timeout_secs: 30 }, ['openai']);
    expect(filled).toMatchObject({ corrector_timeout_secs: 30, corrector_ollama_model: 'llama3.2', corrector_ollama_endpoint: 'http://localhost:11434' });
    expect(upkeepCorrectionKeys(filled, ['openai'])).toBe(filled);
  });
});

describe('update download progress', () => {
  it.each<[string, [unknown, unknown][], { downloaded: number; total: number }, number]>([
    ['counts chunks against the total', [[100, 1000], [400, null]], { downloaded: 500, total: 1000 }, 50],
    ['a null total keeps the earlier one', [[10, 100], [10, null]], { downloaded: 20, total: 100 }, 20],
    ['no total ever: the bar stays at 0', [[10, null], [10, null]], { downloaded: 20, total: 0 }, 0],
    ['a chunk past the total stops at it', [[90, 100], [50, null]], { downloaded: 100, total: 100 }, 100],
    ['bad numbers count as 0', [[-5, Number.NaN], ['x', 100]], { downloaded: 0, total: 100 }, 0],
  ])('%s', (_name, events, expected, pct) => {
    const progress = events.reduce((previous, [chunk, total]) => addChunk(previous, chunk, total), { downloaded: 0, total: 0 });
    expect(progress).toEqual(expected);
    expect(percent(progress)).toBe(pct);
  });

  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [1536, '1.5 KB'],
    [1024 * 1024 * 1.5, '1.5 MB'],
    [1024 ** 3 * 2.345, '2.35 GB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});
