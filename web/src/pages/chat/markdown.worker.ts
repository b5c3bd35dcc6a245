import { treeJson, warmUpParser } from './markdown-grammar';
import type { ParsedPiece } from './markdown-trees';

// Parses pieces of chat answers off the page's thread: a piece's source comes
// in, its tree (or null where the parse failed) goes back with it.

warmUpParser();

self.onmessage = (event: MessageEvent<string>) => {
  let tree: string | null = null;
  try {
    tree = treeJson(event.data);
  } catch (error) {
    console.error('[MarkdownWorker] parse failed:', error);
  }
  self.postMessage({ text: event.data, tree } satisfies ParsedPiece);
};
