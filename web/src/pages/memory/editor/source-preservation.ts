// The rich editor writes a note back in its own Markdown form: reference links
// become inline links, an underlined heading becomes "## …", blank lines and
// list marks change. A note must keep its own text wherever the user did not
// edit, so a save puts the note's original source back for every top-level
// block the edit left as it was, and the editor's text only where the user
// changed, added or removed something. In a list the user changed, the same
// holds item by item, and a new item takes the list's own mark.

interface MarkdownNode {
  type: string;
  position?: { start: { offset?: number }; end: { offset?: number } };
  children?: MarkdownNode[];
}
export type ParseMarkdown = (text: string) => { children: MarkdownNode[] };

interface Block {
  start: number;
  end: number;
  text: string;
  definition: boolean;
  // A list's items, in the same text.
  items?: Block[];
}

function blocksOf(nodes: MarkdownNode[], text: string): Block[] | null {
  const blocks: Block[] = [];
  for (const node of nodes) {
    const start = node.position?.start.offset;
    const end = node.position?.end.offset;
    if (start === undefined || end === undefined) return null;
    const block: Block = { start, end, text: text.slice(start, end), definition: node.type === 'definition' };
    if (node.type === 'list') {
      const items = blocksOf(node.children ?? [], text);
      if (!items) return null;
      block.items = items;
    }
    blocks.push(block);
  }
  return blocks;
}

function topLevelBlocks(parse: ParseMarkdown, text: string): Block[] | null {
  return blocksOf(parse(text).children, text);
}

const LIST_MARK = /^(?:[-*+]|\d+[.)])/;

// `item` (the editor's text of a list item) with the mark of `like` (an item of the note's own list).
function markedLike(item: string, like: string): string {
  const own = LIST_MARK.exec(like)?.[0] ?? '';
  return item.replace(LIST_MARK, (mark) => {
    if (!/\d/.test(own)) return own || mark;
    return /\d/.test(mark) ? mark.replace(/[.)]$/, own.slice(-1)) : mark;
  });
}

// Pairs of equal entries of `a` and `b` (indices), in order, as many as possible.
function commonSubsequence(a: string[], b: string[]): [number, number][] {
  const lengths = Array.from({ length: a.length + 1 }, () => new Array<number>(b.length + 1).fill(0));
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      const row = lengths[i] as number[];
      const below = lengths[i + 1] as number[];
      row[j] = a[i] === b[j] ? (below[j + 1] as number) + 1 : Math.max(below[j] as number, row[j + 1] as number);
    }
  }
  const pairs: [number, number][] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      pairs.push([i, j]);
      i++;
      j++;
    } else if (((lengths[i + 1] as number[])[j] as number) >= ((lengths[i] as number[])[j + 1] as number)) i++;
    else j++;
  }
  return pairs;
}

// An original block, as it stands or with the text its edit gives it, or a block of the editor's text.
type Piece = { original: number; text?: string } | { text: string };

export class SourcePreserver {
  private readonly items: Block[] = [];
  // For each content block of the editor's first text, the original item it came from.
  private readonly contentItems: number[] = [];
  private readonly loadedBlocks: Block[] = [];
  private readonly loadedTexts: string[] = [];
  // Definitions (of reference links) after each original item, kept with it.
  private readonly definitionsAfter = new Map<number, number[]>();
  private readonly enabled: boolean;

  // `original`: the note as read; `loaded`: the editor's Markdown of it, before any edit.
  constructor(
    private readonly parse: ParseMarkdown,
    private readonly original: string,
    loaded: string,
  ) {
    const items = topLevelBlocks(parse, original);
    const loadedBlocks = topLevelBlocks(parse, loaded)?.filter((block) => !block.definition);
    this.enabled = false;
    if (!items || !loadedBlocks) return;
    this.items = items;
    let owner = -1;
    items.forEach((item, index) => {
      if (!item.definition) {
        this.contentItems.push(index);
        owner = index;
        return;
      }
      const list = this.definitionsAfter.get(owner) ?? [];
      list.push(index);
      this.definitionsAfter.set(owner, list);
    });
    this.loadedBlocks = loadedBlocks;
    this.loadedTexts = loadedBlocks.map((block) => block.text);
    // Only a block-for-block reading of the note can be mapped back to its source.
    this.enabled = this.loadedTexts.length === this.contentItems.length;
  }

  // The note's text for the editor's current Markdown.
  restore(markdown: string): string {
    if (!this.enabled) return markdown;
    const current = topLevelBlocks(this.parse, markdown);
    if (!current) return markdown;
    const texts = current.map((block) => block.text);
    const kept = new Map(commonSubsequence(texts, this.loadedTexts));
    const edited = this.editedLists(current, kept);
    const pieces: Piece[] = [...(this.definitionsAfter.get(-1) ?? []).map((original) => ({ original }))];
    const placed = new Set<number>(this.definitionsAfter.get(-1) ?? []);
    texts.forEach((text, index) => {
      const list = edited.get(index);
      if (list) {
        pieces.push(list);
        return;
      }
      const loadedIndex = kept.get(index);
      if (loadedIndex === undefined) {
        pieces.push({ text });
        return;
      }
      const original = this.contentItems[loadedIndex] as number;
      pieces.push({ original });
      for (const definition of this.definitionsAfter.get(original) ?? []) {
        pieces.push({ original: definition });
        placed.add(definition);
      }
    });
    // Definitions of removed blocks stay: other links may still refer to them.
    this.items.forEach((item, index) => {
      if (item.definition && !placed.has(index)) pieces.push({ original: index });
    });
    return this.join(pieces, markdown);
  }

  // The lists the user edited, by their index in `current`: where the edit
  // changed blocks one for one and a changed block is a list both before and
  // after, its items are restored as blocks are.
  private editedLists(current: Block[], kept: Map<number, number>): Map<number, Piece> {
    const edited = new Map<number, Piece>();
    const pairs = [...kept.entries(), [current.length, this.loadedBlocks.length] as [number, number]];
    let from: [number, number] = [0, 0];
    for (const [currentEnd, loadedEnd] of pairs) {
      const count = currentEnd - from[0];
      if (count === loadedEnd - from[1]) {
        for (let offset = 0; offset < count; offset++) {
          const now = current[from[0] + offset] as Block;
          const loaded = this.loadedBlocks[from[1] + offset] as Block;
          const original = this.contentItems[from[1] + offset] as number;
          const text = this.restoreList(this.items[original] as Block, loaded, now);
          if (text !== null) edited.set(from[0] + offset, { original, text });
        }
      }
      from = [currentEnd + 1, loadedEnd + 1];
    }
    return edited;
  }

  // The text of list `now` with the items of `original` kept where the user did not change them.
  private restoreList(original: Block, loaded: Block, now: Block): string | null {
    const originals = original.items;
    const loadedItems = loaded.items;
    const items = now.items;
    if (!originals || !loadedItems || !items || originals.length === 0 || originals.length !== loadedItems.length) return null;
    const keptItems = new Map(commonSubsequence(items.map((item) => item.text), loadedItems.map((item) => item.text)));
    const first = originals[0] as Block;
    // Between two items the list's own gap: its line break, blank lines and indent.
    const second = originals[1];
    const lineStart = this.original.lastIndexOf('\n', first.start - 1) + 1;
    const gap = second ? this.original.slice(first.end, second.start) : `\n${this.original.slice(lineStart, first.start)}`;
    let text = '';
    let previous: number | undefined;
    items.forEach((item, index) => {
      const at = keptItems.get(index);
      if (index > 0) {
        text += at !== undefined && previous !== undefined && at === previous + 1
          ? this.original.slice((originals[previous] as Block).end, (originals[at] as Block).start)
          : gap;
      }
      text += at === undefined ? markedLike(item.text, first.text) : (originals[at] as Block).text;
      previous = at;
    });
    return text;
  }

  private join(pieces: Piece[], markdown: string): string {
    if (pieces.length === 0) return markdown;
    const first = this.items[0];
    const last = this.items.at(-1);
    let text = '';
    pieces.forEach((piece, index) => {
      const previous = pieces[index - 1];
      if (index === 0) {
        if ('original' in piece && piece.original === 0 && first) text += this.original.slice(0, first.start);
      } else if (previous && 'original' in previous && 'original' in piece && piece.original === previous.original + 1) {
        text += this.original.slice((this.items[previous.original] as Block).end, (this.items[piece.original] as Block).start);
      } else {
        text += '\n\n';
      }
      text += 'original' in piece ? (piece.text ?? (this.items[piece.original] as Block).text) : piece.text;
    });
    const end = pieces.at(-1) as Piece;
    if ('original' in end && last && end.original === this.items.length - 1) text += this.original.slice(last.end);
    else text += '\n';
    return text;
  }
}
