import type { Root } from 'hast';
import { markdownTree } from './markdown-grammar';

// Parses pieces of chat answers off the page's thread: a piece's source comes
// in, its tree (or null where the parse failed) goes back with it.
self.onmessage = (event: MessageEvent<string>) => {
  let tree: Root | null = null;
  try {
    tree = markdownTree(event.data);
  } catch (error) {
    console.error('[MarkdownWorker] parse failed:', error);
  }
  self.postMessage({ text: event.data, tree });
};
