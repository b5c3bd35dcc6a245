import type { Root } from 'hast';
import { LRUCache } from 'lru-cache';
import { createContext, type ReactElement } from 'react';
import type { Components } from 'react-markdown';
import type { CodeParts } from './markdown-blocks';
import { markdownElements, treeElements } from './markdown-grammar';

// Parsed pieces of the answers of one conversation, by key and component
// set, so that a piece is parsed and highlighted once for a row that leaves
// the view and comes back. A text on the page keeps its own pieces while it
// is shown (ChatMarkdown); this is only what is handed between texts, so it
// is kept small and dropped with the conversation: the page's memory follows
// what it shows, not what was read before.
const CONVERSATION_CHARS = 300_000;

export class ParsedPieces {
  private readonly elements: LRUCache<string, Map<Components, ReactElement>>;

  constructor(maxChars = CONVERSATION_CHARS) {
    this.elements = new LRUCache({ maxSize: maxChars, sizeCalculation: (_elements, text) => Math.max(1, text.length) });
  }

  get(text: string, components: Components): ReactElement | undefined {
    return this.elements.get(text)?.get(components);
  }

  set(text: string, components: Components, element: ReactElement): void {
    const bySet = this.elements.get(text);
    if (bySet) bySet.set(components, element);
    else this.elements.set(text, new Map([[components, element]]));
  }

  // The characters of the sources kept.
  get chars(): number {
    return this.elements.calculatedSize;
  }

  clear(): void {
    this.elements.clear();
  }
}

// The conversation's pieces, given by the transcript; a text outside it (the
// knowledge preview) keeps only its own.
export const ConversationPieces = createContext<ParsedPieces | null>(null);

// The elements of `text` (with the parts of closed code blocks `code`), from
// its tree where a worker parsed it (as JSON text).
export function parseMarkdown(text: string, components: Components, { code, treeJson }: { code?: CodeParts; treeJson?: string } = {}): ReactElement {
  return treeJson ? treeElements(JSON.parse(treeJson) as Root, components) : markdownElements(text, components, code);
}
