// An answer cut into the blocks that later text can no longer change, so that
// a render parses only what is new: a cut falls on an empty line outside a
// fenced code block, before a line that starts in the first column (an
// indented line may still belong to a list item or code above).
//
// A finished answer must read as the whole text reads, so its cuts are
// stricter: none before a list item (it may make the list above loose), and
// none at all when the text holds a definition, a footnote or an HTML block
// that may reach across empty lines. A streaming answer is cut there anyway:
// it is read whole once it has ended.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const WHOLE_DOCUMENT = /^ {0,3}(?:\[[^\]\n]+\]:|<(?:script|pre|style|textarea|[!?]))/i;

// Blocks are grouped into pieces of about this many characters: every parse
// has a fixed cost that thousands of one-line blocks would pay again and again.
const PIECE_CHARS = 1000;

export function markdownBlocks(text: string, { final = false } = {}): string[] {
  const blocks: string[] = [];
  let fence: string | null = null;
  let start = 0;
  let afterEmpty = false;
  for (let at = 0; at < text.length;) {
    const end = text.indexOf('\n', at);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(at, lineEnd);
    if (fence === null && final && WHOLE_DOCUMENT.test(line)) return [text];
    const cuttable = fence === null && afterEmpty && line !== '' && !/^\s/.test(line) && !(final && LIST_ITEM.test(line));
    if (cuttable && at > start) {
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

// The blocks joined into pieces of at least PIECE_CHARS (the last may be
// shorter). A growing text keeps its earlier pieces as they were.
export function markdownPieces(text: string, options: { final?: boolean } = {}): string[] {
  const pieces: string[] = [];
  let piece = '';
  for (const block of markdownBlocks(text, options)) {
    piece += block;
    if (piece.length >= PIECE_CHARS) {
      pieces.push(piece);
      piece = '';
    }
  }
  if (piece !== '' || pieces.length === 0) pieces.push(piece);
  return pieces;
}

// A streaming text as last cut.
export interface CutText {
  text: string;
  pieces: string[];
}

// The pieces of a streaming text that may have grown from `before`: all but
// its last piece end at cuts that later text cannot move, so they are kept and
// only the text from the last piece on is cut again, not the whole answer on
// every delta.
export function grownPieces(before: CutText | null, text: string): string[] {
  if (!before || before.pieces.length < 2 || !text.startsWith(before.text)) return markdownPieces(text);
  const kept = before.pieces.slice(0, -1);
  const offset = kept.reduce((length, piece) => length + piece.length, 0);
  return [...kept, ...markdownPieces(text.slice(offset))];
}
