import { markdownTree, treeJson } from './markdown-grammar';
import type { ParsedPiece } from './markdown-trees';

// Parses pieces of chat answers off the page's thread: a piece's source comes
// in, its tree (or null where the parse failed) goes back with it.

// Parsed once at the start, so that the answer's first pieces do not each
// pay for the parser's first runs.
markdownTree('# Title\n\nA paragraph with **bold**, `code`, [a link](https://example.com) and 中文。\n\n- item\n\n| a | b |\n|-|-|\n| 1 | 2 |\n\n```js\nlet x = 1;\n```\n');

self.onmessage = (event: MessageEvent<string>) => {
  let tree: string | null = null;
  try {
    tree = treeJson(event.data);
  } catch (error) {
    console.error('[MarkdownWorker] parse failed:', error);
  }
  self.postMessage({ text: event.data, tree } satisfies ParsedPiece);
};
