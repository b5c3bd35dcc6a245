// An answer cut into the blocks that later text can no longer change, so that
// a render parses only what is new: a cut falls on an empty line outside a
// fenced code block, before a line that starts in the first column (an
// indented line may still belong to a list item or code above).
//
// A long fenced code block or table is cut between its lines too, so that no
// piece is large: a block growing as it streams would otherwise be parsed and
// highlighted again whole in every frame. The part after such a cut is parsed
// with the lines that open the block (the fence, or the table's header and
// delimiter rows) before it, and is marked as carrying on the block above.
//
// A code block once closed is highlighted whole: a part's colours may depend
// on lines far above it (a string or comment opened there), so each part of
// a closed block takes its lines from the highlighting of the whole block.
//
// A finished answer must read as the whole text reads, so its cuts are
// stricter: none before a list item (it may make the list above loose), and
// none at all when the text holds a definition, a footnote or an HTML block
// that may reach across empty lines. A streaming answer is cut there anyway:
// it is read whole once it has ended.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const WHOLE_DOCUMENT = /^ {0,3}(?:\[[^\]\n]+\]:|<(?:script|pre|style|textarea|[!?]))/i;
const TABLE_ROW = /^ {0,3}\|/;
const TABLE_DELIMITER = /^ {0,3}\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$/;

// Blocks are grouped into pieces of about this many characters: every parse
// has a fixed cost that thousands of one-line blocks would pay again and again.
// A code block or table is cut into parts of about this size as well.
const PIECE_CHARS = 1000;

// What a cut at a line start knows of the lines above it.
interface Scan {
  // The open fence's marker and its opening line, or null outside a fence.
  fence: string | null;
  fenceLine: string;
  // The open table's header and delimiter rows, or '' outside a table.
  tableHead: string;
  // The line above when it may be a table's header row (it starts a block).
  header: string | null;
  afterEmpty: boolean;
  // Inside a fence: where its code begins in the text, and its line here.
  codeStart: number;
  codeLine: number;
}
// The text's start is read as if an empty line came before it.
const TEXT_START: Scan = { fence: null, fenceLine: '', tableHead: '', header: null, afterEmpty: true, codeStart: -1, codeLine: 0 };

// A block: where it starts, the lines that open the code block or table it
// carries on ('' for none), and the scan there, to cut again from.
interface Block {
  start: number;
  opener: string;
  scan: Scan;
}

// The cells of a table row, as GitHub-flavoured Markdown counts them.
function cellCount(line: string): number {
  const inner = line.trim().replace(/^\|/, '').replace(/(?<!\\)\|$/, '');
  return inner.split(/(?<!\\)\|/).length;
}

// The scan after `line`, which starts at `at`.
function scanned(scan: Scan, line: string, at: number, closes: boolean, marker: string | undefined): Scan {
  let { fence, fenceLine, tableHead, codeStart, codeLine } = scan;
  if (fence !== null) codeLine += 1;
  if (fence === null && tableHead === '' && scan.header !== null && TABLE_DELIMITER.test(line) &&
      cellCount(scan.header) === cellCount(line)) {
    tableHead = `${scan.header}\n${line}\n`;
  } else if (tableHead !== '' && !TABLE_ROW.test(line)) {
    tableHead = '';
  }
  if (marker !== undefined && (fence === null || closes)) {
    fence = fence === null ? marker : null;
    fenceLine = `${line}\n`;
    tableHead = '';
    codeStart = fence === null ? -1 : at + line.length + 1;
    codeLine = 0;
  }
  const empty = line.trim() === '';
  const header = fence === null && tableHead === '' && scan.afterEmpty && !/^\s/.test(line) && line.includes('|') ? line : null;
  return { fence, fenceLine, tableHead, header, afterEmpty: empty, codeStart, codeLine };
}

// The blocks of `text` from `first` on (a block that an earlier cut found);
// null when a finished text must be read whole. Each code block closed on the
// way goes into `closed`, by where its code begins, with where it ends; that
// of a finished text ends with the text at the latest.
function cutBlocks(text: string, final: boolean, closed: Map<number, number>, first: Block = { start: 0, opener: '', scan: TEXT_START }):
  Block[] | null {
  const blocks: Block[] = [];
  let block = first;
  let scan = first.scan;
  for (let at = first.start; at < text.length;) {
    const end = text.indexOf('\n', at);
    const line = text.slice(at, end < 0 ? text.length : end);
    if (scan.fence === null && final && WHOLE_DOCUMENT.test(line)) return null;
    const marker = FENCE.exec(line)?.[1];
    const fence = scan.fence;
    const closes = fence !== null && marker !== undefined && marker[0] === fence[0] && marker.length >= fence.length && line.trim() === marker;
    // Inside a fence, before a whole line that does not close it; inside a
    // table, before a row. Only where the block starts in the first column:
    // one inside a list item would carry on outside it.
    const long = at - block.start >= PIECE_CHARS;
    const inside = long && ((fence !== null && end >= 0 && !closes && !/^\s/.test(scan.fenceLine)) ||
      (scan.tableHead !== '' && TABLE_ROW.test(line)));
    const between = fence === null && scan.afterEmpty && line !== '' && !/^\s/.test(line) && !(final && LIST_ITEM.test(line));
    if ((inside || between) && at > block.start) {
      blocks.push(block);
      block = { start: at, opener: inside ? (fence !== null ? scan.fenceLine : scan.tableHead) : '', scan };
    }
    if (closes) closed.set(scan.codeStart, at);
    scan = scanned(scan, line, at, closes, marker);
    if (end < 0) break;
    at = end + 1;
  }
  if (final && scan.fence !== null) closed.set(scan.codeStart, text.length);
  blocks.push(block);
  return blocks;
}

// A part of a closed code block in a piece: the block's whole code and the
// line of it where the part begins.
export interface CodePart {
  code: string;
  line: number;
}
// The parts of closed code blocks a piece has: of the block it carries on
// from the piece before (its first code block), and of the block it opens
// that the piece after carries on (its last).
export interface CodeParts {
  first?: CodePart;
  last?: CodePart;
}

// Where a piece's partial code blocks begin in the text: the one it carries
// on (with its line there) and the one it opens, -1 for none.
interface CodeSpans {
  carries: number;
  line: number;
  opens: number;
}

// An answer's pieces: the sources to parse; for each, whether it carries on a
// code block or table of the piece before, the parts of closed code blocks
// it has, and the key it is parsed under (its source, marked where it has
// such parts).
export interface Pieces {
  sources: string[];
  continued: boolean[];
  // The characters at each source's start that repeat the opening of the block it carries on.
  openers: number[];
  code: (CodeParts | undefined)[];
  keys: string[];
}

// A streaming text as last cut, with the block its last piece starts at.
export interface CutText extends Pieces {
  text: string;
  last: Block;
  spans: CodeSpans[];
  closed: Map<number, number>;
}

// The blocks joined into pieces of at least PIECE_CHARS (the last may be
// shorter), without their code parts yet. A growing text keeps its earlier
// pieces as they were.
function joined(text: string, blocks: Block[], closed: Map<number, number>): CutText {
  const cut: CutText = { text, sources: [], continued: [], openers: [], code: [], keys: [], last: blocks[0] as Block, spans: [], closed };
  let first: Block | null = null;
  blocks.forEach((block, index) => {
    first ??= block;
    const next = blocks[index + 1];
    const end = next?.start ?? text.length;
    if (end - first.start >= PIECE_CHARS || index === blocks.length - 1) {
      cut.sources.push(first.opener + text.slice(first.start, end));
      cut.continued.push(first.opener !== '');
      cut.openers.push(first.opener.length);
      const carries = first.opener !== '' && first.scan.fence !== null ? first.scan.codeStart : -1;
      const opens = next && next.opener !== '' && next.scan.fence !== null && next.scan.codeStart !== carries ? next.scan.codeStart : -1;
      cut.spans.push({ carries, line: first.scan.codeLine, opens });
      cut.last = first;
      first = null;
    }
  });
  return cut;
}

// Fills in the pieces' code parts and keys from `from` on; those before are kept.
function withCodeParts(cut: CutText, from = 0): CutText {
  const codes = new Map<number, string>();
  const code = (start: number) => {
    const end = cut.closed.get(start);
    if (end === undefined) return undefined;
    let whole = codes.get(start);
    if (whole === undefined) codes.set(start, (whole = cut.text.slice(start, end)));
    return whole;
  };
  for (let at = from; at < cut.sources.length; at += 1) {
    const { carries, line, opens } = cut.spans[at] as CodeSpans;
    const firstCode = carries >= 0 ? code(carries) : undefined;
    const lastCode = opens >= 0 ? code(opens) : undefined;
    const source = cut.sources[at] as string;
    if (firstCode === undefined && lastCode === undefined) {
      cut.code[at] = undefined;
      cut.keys[at] = source;
      continue;
    }
    const parts: CodeParts = {};
    if (firstCode !== undefined) parts.first = { code: firstCode, line };
    if (lastCode !== undefined) parts.last = { code: lastCode, line: 0 };
    cut.code[at] = parts;
    cut.keys[at] = `${source}\u0000${firstCode === undefined ? '' : `${line}:${firstCode.length}`}|${lastCode?.length ?? ''}`;
  }
  return cut;
}

function wholeBlocks(text: string, final: boolean, closed: Map<number, number>): Block[] {
  return cutBlocks(text, final, closed) ?? [{ start: 0, opener: '', scan: TEXT_START }];
}

// The blocks' sources, each with the lines it carries on a block with.
export function markdownBlocks(text: string, { final = false } = {}): string[] {
  const blocks = wholeBlocks(text, final, new Map());
  return blocks.map((block, index) => block.opener + text.slice(block.start, blocks[index + 1]?.start ?? text.length));
}

export function markdownPieces(text: string, { final = false } = {}): CutText {
  const closed = new Map<number, number>();
  return withCodeParts(joined(text, wholeBlocks(text, final, closed), closed));
}

// The pieces of a streaming text that may have grown from `before`: all but
// its last piece end at cuts that later text cannot move, so they are kept and
// only the text from the last piece on is cut again, not the whole answer on
// every delta. A kept piece changes only its code parts, once the code block
// it has a part of closes.
export function grownPieces(before: CutText | null, text: string): CutText {
  if (!before || before.sources.length < 2 || !text.startsWith(before.text)) return markdownPieces(text);
  const closed = new Map(before.closed);
  const again = joined(text, cutBlocks(text, false, closed, before.last) as Block[], closed);
  const kept = before.sources.length - 1;
  const cut: CutText = {
    ...again,
    sources: [...before.sources.slice(0, kept), ...again.sources],
    continued: [...before.continued.slice(0, kept), ...again.continued],
    openers: [...before.openers.slice(0, kept), ...again.openers],
    spans: [...before.spans.slice(0, kept), ...again.spans],
    code: before.code.slice(0, kept),
    keys: before.keys.slice(0, kept),
  };
  if (closed.size === before.closed.size) return withCodeParts(cut, kept);
  // A block closed: the kept pieces that have a part of it take their parts now.
  const newly = (start: number) => start >= 0 && !before.closed.has(start) && closed.has(start);
  const first = cut.spans.findIndex((span, at) => at < kept && (newly(span.carries) || newly(span.opens)));
  return withCodeParts(cut, first < 0 ? kept : first);
}
