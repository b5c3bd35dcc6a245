import { describe, expect, it } from 'vitest';
import {
  addEntry,
  editStillApplies,
  groupDictionary,
  parseDictionary,
  removeEntry,
  replaceEntry,
  REVISION_CONFLICT,
  type DictionaryEntry,
} from '../../src/pages/memory/dictionary-text';

const rule = (from: string, to: string): DictionaryEntry => ({ type: 'rule', from, to });
const term = (text: string): DictionaryEntry => ({ type: 'term', term: text });
const TODAY = '2026-12-18';

describe('dictionary text reading', () => {
  it.each([
    ['张三 -> 李四', rule('张三', '李四')],
    ['- 张三→李四', rule('张三', '李四')],
    ['* 张三 => 李四', rule('张三', '李四')],
    ['• 张三改成李四', rule('张三', '李四')],
    ['张三 纠正为 李四', rule('张三', '李四')],
    ['A => B => C', rule('A', 'B C')],
    ['Orvane', term('Orvane')],
    ['a'.repeat(28), term('a'.repeat(28))],
  ])('%s reads as one entry', (line, entry) => {
    expect(parseDictionary(line)).toEqual([expect.objectContaining(entry)]);
  });

  it.each([['a'.repeat(29)], ['备注：这是说明'], ['句子。'], ['为什么？'], ['-'], ['   ']])('%s is no entry', (line) => {
    expect(parseDictionary(line)).toEqual([]);
  });

  it('dates entries by their heading, keeps the date over other headings, clears it under 未记录时间', () => {
    const text = ['## 2026-03-05', 'a', '### 其他标题', 'b', '# 未记录时间', 'c', '# 2026-03-06', 'a'].join('\r\n');
    expect(parseDictionary(text).map((item) => [item.key, item.changedDate])).toEqual([
      ['term:a', '2026-03-05'],
      ['term:b', '2026-03-05'],
      ['term:c', null],
    ]);
  });

  it('groups dated entries newest first with today and yesterday labels, undated last', () => {
    const items = parseDictionary('# 2026-12-16\nx\n# 2026-12-18\na\n# 2026-12-17\nb\n# 未记录时间\nu\n# 2026-12-18\nc');
    const groups = groupDictionary(items, new Date(2026, 11, 18, 10), { today: '今天', yesterday: '昨天', undated: '未记录时间' });
    expect(groups.map((group) => [group.label, group.items.map((item) => item.key)])).toEqual([
      ['今天', ['term:a', 'term:c']],
      ['昨天', ['term:b']],
      ['12月16日', ['term:x']],
      ['未记录时间', ['term:u']],
    ]);
  });
});

describe('dictionary text writing', () => {
  it.each([
    ['an empty text', '', `# ${TODAY}\n\nnew`],
    ['a text without today', 'old\n', `# ${TODAY}\n\nnew\n\nold\n`],
    ['CRLF endings, a mark and no final ending', '\uFEFF# 2026-01-01\r\nold', `\uFEFF# ${TODAY}\r\n\r\nnew\r\n\r\n# 2026-01-01\r\nold`],
    ['CR endings', 'old\r', `# ${TODAY}\r\rnew\r\rold\r`],
    ['today with a blank line after it', `# ${TODAY}\n\nold\n`, `# ${TODAY}\n\nnew\nold\n`],
    ['today directly before another heading', `# ${TODAY}\n# 2026-01-01\nold\n`, `# ${TODAY}\nnew\n\n# 2026-01-01\nold\n`],
  ])('adding to %s', (_, text, expected) => {
    expect(addEntry(text, term('new'), TODAY)).toBe(expected);
  });

  it('adding an existing entry leaves the text as it is', () => {
    expect(addEntry('- 张三→李四\n', rule('张三', '李四'), TODAY)).toBe('- 张三→李四\n');
  });

  it('an edit moves the entry under today; an edit onto another entry merges into it', () => {
    expect(replaceEntry('# 2026-01-01\r\nold\r\nkeep\r\n', term('old'), rule('a', 'b'), TODAY)).toBe(
      `# ${TODAY}\r\n\r\na → b\r\n\r\n# 2026-01-01\r\nkeep\r\n`,
    );
    expect(replaceEntry('old\nkeep\n', term('old'), term('keep'), TODAY)).toBe('keep\n');
  });

  it('an entry written on two lines cannot be edited or deleted', () => {
    expect(() => replaceEntry('a\n- a\n', term('a'), term('b'), TODAY)).toThrow(REVISION_CONFLICT);
    expect(() => removeEntry('a\n- a\n', term('a'))).toThrow(REVISION_CONFLICT);
  });

  it('deleting keeps the date heading and the file layout', () => {
    expect(removeEntry('\uFEFF# 2026-01-01\r\nx → y\r\n', rule('x', 'y'))).toBe('\uFEFF# 2026-01-01\r\n');
    expect(removeEntry('a\n', term('missing'))).toBe('a\n');
  });

  it('an edit goes on against a newer text only while the edited line is unique in both', () => {
    expect(editStillApplies('a\nb\n', 'a\nb\nc\n', term('a'))).toBe(true);
    expect(editStillApplies('a\nb\n', 'b\n', term('a'))).toBe(false);
    expect(editStillApplies('a\n', 'a\n- a\n', term('a'))).toBe(false);
  });
});
