import { markdownTree, treeJson, WARM_UP_TEXT } from './markdown-grammar';
import type { ParsedPiece, PieceToParse } from './markdown-trees';

// Parses pieces of chat answers off the page's thread: a piece comes in, its
// tree (or null where the parse failed) goes back under its key.

markdownTree(WARM_UP_TEXT);

self.onmessage = ({ data: { key, source, code } }: MessageEvent<PieceToParse>) => {
  let tree: string | null = null;
  try {
    tree = treeJson(source, code);
  } catch (error) {
    console.error('[MarkdownWorker] parse failed:', error);
  }
  self.postMessage({ key, tree } satisfies ParsedPiece);
};
