import { LRUCache } from 'lru-cache';
import type { ReactElement } from 'react';
import Markdown, { type Components, type Options } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';

// GitHub-flavoured Markdown with highlighted code blocks (the common grammar
// set, no guessing). Raw HTML shows as text and URL attributes pass the
// renderer's default filter: nothing else sanitises, nothing else is needed.
const REMARK: Options['remarkPlugins'] = [remarkGfm];
// The highlighter builds its whole grammar set each time a processor takes it
// up, and the renderer makes a processor per parse: it is built once here.
const highlight = rehypeHighlight({ detect: false });
const REHYPE: Options['rehypePlugins'] = [() => highlight];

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

// The renderer's component is a plain function of its options (no hooks), so
// its element tree can be kept and shown again anywhere.
export function parseMarkdown(text: string, components: Components): ReactElement {
  const element = Markdown({ children: text, remarkPlugins: REMARK, rehypePlugins: REHYPE, components });
  const bySet = parsed.get(text);
  if (bySet) bySet.set(components, element);
  else parsed.set(text, new Map([[components, element]]));
  return element;
}
