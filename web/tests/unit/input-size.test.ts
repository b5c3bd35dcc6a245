import { describe, expect, it } from 'vitest';
import { textColumns, titleInputSize } from '../../src/pages/common/input-size';

describe('title input size', () => {
  it.each([
    ['', 0],
    ['Notes', 5],
    ['会议纪要', 8],
    ['Q3 复盘', 7],
    ['ｆｕｌｌ', 8],
    ['😀a', 3],
  ])('%j is %i columns wide', (text, columns) => {
    expect(textColumns(text)).toBe(columns);
  });

  it('grows with the text between its bounds', () => {
    expect([titleInputSize('', 4), titleInputSize('会议纪要', 4), titleInputSize('长'.repeat(30), 4)]).toEqual([4, 9, 40]);
  });
});
