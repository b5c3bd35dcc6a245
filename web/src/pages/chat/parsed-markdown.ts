import type { Root } from 'hast';
import { LRUCache } from 'lru-cache';
import type { ReactElement } from 'react';
import type { Components } from 'react-markdown';
import { markdownElements, treeElements } from './markdown-grammar';

// Parsed pieces by source and component set, so that a piece is parsed and
// highlighted once: while its answer streams, and again when the stored answer
// replaces the streamed one. Bounded by the characters of the sources kept.
// Keyed by the source itself: a piece kept from render to render is the same
// string, whose hash is worked out once, where a key built from it would be
// copied and hashed again on every lookup.
const CACHE_CHARS = 2_000_000;
const parsed = new LRUCache<string, Map<Components, ReactElement>>({ maxSize: CACHE_CHARS, sizeCalculation: (_elements, text) => Math.max(1, text.length) });

export function cachedMarkdown(text: string, components: Components): ReactElement | undefined {
  return parsed.get(text)?.get(components);
}

// The elements of `text`, from its tree where a worker parsed it (as JSON text).
export function parseMarkdown(text: string, components: Components, treeJson?: string): ReactElement {
  const element = treeJson ? treeElements(JSON.parse(treeJson) as Root, components) : markdownElements(text, components);
  const bySet = parsed.get(text);
  if (bySet) bySet.set(components, element);
  else parsed.set(text, new Map([[components, element]]));
  return element;
}
