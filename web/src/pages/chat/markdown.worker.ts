import { markdownTree, treeJson, WARM_UP_TEXT } from './markdown-grammar';
import type { ParsedPiece } from './markdown-trees';

// Parses pieces of chat answers off the page's thread: a piece's source comes
// in, its tree (or null where the parse failed) goes back with it.

markdownTree(WARM_UP_TEXT);

self.onmessage = (event: MessageEvent<string>) => {
  let tree: string | null = null;
  try {
    tree = treeJson(event.data);
  } catch (error) {
    console.error('[MarkdownWorker] parse failed:', error);
  }
  self.postMessage({ text: event.data, tree } satisfies ParsedPiece);
};
