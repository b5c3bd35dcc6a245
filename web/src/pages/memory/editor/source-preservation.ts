// The rich editor writes a note back in its own Markdown form: reference links
// become inline links, an underlined heading becomes "## …", blank lines and
// list marks change. A note must keep its own text wherever the user did not
// edit, so a save puts the note's original source back for every top-level
// block the edit left as it was, and the editor's text only where the user
// changed, added or removed something.

interface MarkdownNode {
  type: string;
  position?: { start: { offset?: number }; end: { offset?: number } };
}
export type ParseMarkdown = (text: string) => { children: MarkdownNode[] };

interface Block {
  start: number;
  end: number;
  text: string;
  definition: boolean;
}

function topLevelBlocks(parse: ParseMarkdown, text: string): Block[] | null {
  const blocks: Block[] = [];
  for (const node of parse(text).children) {
    const start = node.position?.start.offset;
    const end = node.position?.end.offset;
    if (start === undefined || end === undefined) return null;
    blocks.push({ start, end, text: text.slice(start, end), definition: node.type === 'definition' });
  }
  return blocks;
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

type Piece = { original: number } | { text: string };

export class SourcePreserver {
  private readonly items: Block[] = [];
  // For each content block of the editor's first text, the original item it came from.
  private readonly contentItems: number[] = [];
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
    const pieces: Piece[] = [...(this.definitionsAfter.get(-1) ?? []).map((original) => ({ original }))];
    const placed = new Set<number>(this.definitionsAfter.get(-1) ?? []);
    texts.forEach((text, index) => {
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
      text += 'original' in piece ? (this.items[piece.original] as Block).text : piece.text;
    });
    const end = pieces.at(-1) as Piece;
    if ('original' in end && last && end.original === this.items.length - 1) text += this.original.slice(last.end);
    else text += '\n';
    return text;
  }
}
