// A growing answer cut into the blocks that later text can no longer change,
// so that a streaming render parses only its tail: a cut falls on an empty
// line outside a fenced code block, before a line that starts in the first
// column (an indented line may still belong to a list item or code above).
// Text that spans such a cut (a footnote and its reference, a loose list) is
// read once the answer has ended and renders whole.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

export function markdownBlocks(text: string): string[] {
  const blocks: string[] = [];
  let fence: string | null = null;
  let start = 0;
  let afterEmpty = false;
  for (let at = 0; at < text.length;) {
    const end = text.indexOf('\n', at);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(at, lineEnd);
    if (fence === null && afterEmpty && line !== '' && !/^\s/.test(line) && at > start) {
      blocks.push(text.slice(start, at));
      start = at;
    }
    const marker = FENCE.exec(line)?.[1];
    if (marker && (fence === null || (marker[0] === fence[0] && marker.length >= fence.length && line.trim() === marker))) {
      fence = fence === null ? marker : null;
    }
    afterEmpty = line.trim() === '';
    if (end < 0) break;
    at = end + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
}
