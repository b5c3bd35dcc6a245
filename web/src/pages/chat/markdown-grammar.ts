import type { Root } from 'hast';
import type { ReactElement } from 'react';
import Markdown, { type Components, type Options } from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import type { CodeParts } from './markdown-blocks';
import { wholeCodeBlocks } from './whole-code';

// GitHub-flavoured Markdown with highlighted code blocks (the common grammar
// set, no guessing). Raw HTML shows as text and URL attributes pass the
// renderer's default filter: nothing else sanitises, nothing else is needed.
type Plugins = NonNullable<Options['rehypePlugins']>;
const REMARK: Plugins = [remarkGfm];
// The highlighter builds its whole grammar set each time a processor takes it
// up, and the renderer makes a processor per parse: it is built once here.
const highlight = rehypeHighlight({ detect: false });
const REHYPE: Plugins = [() => highlight];
// A piece with parts of closed code blocks takes their lines from the whole blocks.
const rehype = (code: CodeParts | undefined): Plugins => (code ? [...REHYPE, wholeCodeBlocks(highlight, code)] : REHYPE);

// A short text with the blocks and spans answers have, parsed once wherever
// answers are parsed: the parser's first runs are many times slower than
// the ones after, and an answer's first pieces should not pay for them.
// The page draws it once too (AnswerWarmUp), for the fonts and the first
// layout of each kind of block.
export const WARM_UP_TEXT = '# Title\n\nA paragraph with **bold**, *emphasis*, `code`, [a link](https://example.com) and 中文，**粗体**。\n\n' +
  '- item\n\n1. first\n\n> quoted\n\n| a | b |\n|-|-|\n| 1 | 2 |\n\n```js\nlet x = 1;\n```\n\n' +
  '```python\ndef f(value):\n    """Doc."""\n    return value * 2  # twice\n```\n\n```bash\necho "$HOME"\n```\n\n```json\n{"a": [1, true]}\n```\n';

// The renderer's component is a plain function of its options (no hooks), so
// its element tree can be kept and shown again anywhere.
export function markdownElements(text: string, components: Components, code?: CodeParts): ReactElement {
  return Markdown({ children: text, remarkPlugins: REMARK, rehypePlugins: rehype(code), components });
}

// The tree the renderer makes of `text` before it builds elements: its own
// parse, stopped there (a plugin takes the tree and leaves an empty one).
export function markdownTree(text: string, code?: CodeParts): Root {
  let tree: Root = { type: 'root', children: [] };
  const take = () => (made: Root): Root => {
    tree = made;
    return { type: 'root', children: [] };
  };
  Markdown({ children: text, remarkPlugins: REMARK, rehypePlugins: [...rehype(code), take] });
  return tree;
}

// The tree of `text` as JSON text, to hand from a worker to the page: the page
// reads it only when it builds the piece, inside its frame's budget (a tree
// handed over as an object is copied out on the page's thread as soon as it
// arrives, however busy the frame), and it leaves out the source positions,
// which nothing on the page reads.
export function treeJson(text: string, code?: CodeParts): string {
  return JSON.stringify(markdownTree(text, code), (key, value: unknown) => (key === 'position' ? undefined : value));
}

// The elements of a tree from markdownTree, built by the renderer's own last
// steps (its address filter, raw HTML as text), as if it had parsed the text.
export function treeElements(tree: Root, components: Components): ReactElement {
  return Markdown({ children: '', rehypePlugins: [() => () => tree], components });
}
