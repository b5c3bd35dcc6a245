// The `size` of a title input that grows with its text. `size` counts average
// Latin characters, so a CJK or other full-width character counts twice;
// counted as one it clips Chinese titles.
const WIDE = /[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]|[\u{20000}-\u{3fffd}]|[\u{1f300}-\u{1faff}]/u;

export function textColumns(text: string): number {
  let columns = 0;
  for (const character of text) columns += WIDE.test(character) ? 2 : 1;
  return columns;
}

export function titleInputSize(text: string, min: number, max = 40): number {
  return Math.max(min, Math.min(max, textColumns(text) + 1));
}
