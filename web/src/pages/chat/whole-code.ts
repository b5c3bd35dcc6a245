import type { Element, ElementContent, Root, RootContent } from 'hast';
import { LRUCache } from 'lru-cache';
import type { CodePart, CodeParts } from './markdown-blocks';

// The parts of closed code blocks in a piece take their lines from the
// highlighting of the whole block, so that a string or comment opened above
// a cut still colours the lines below it.

type Highlight = (tree: Root, file: never) => void;

// The highlighted lines of whole blocks, by code and language: a block's
// parts are parsed one after another, mostly in one worker.
const BLOCKS = 4;
const highlightedBlocks = new LRUCache<string, Map<string, ElementContent[][]>>({ max: BLOCKS });

// The nodes of one line each: a token that runs across lines is in each of them.
function splitLines(nodes: readonly ElementContent[]): ElementContent[][] {
  const lines: ElementContent[][] = [[]];
  const add = (line: number, node: ElementContent) => {
    while (lines.length <= line) lines.push([]);
    lines[line]?.push(node);
  };
  for (const node of nodes) {
    const start = lines.length - 1;
    if (node.type === 'text') {
      node.value.split('\n').forEach((value, index) => add(start + index, { type: 'text', value }));
    } else if (node.type === 'element') {
      splitLines(node.children).forEach((children, index) => add(start + index, { ...node, children }));
    }
  }
  return lines.map((line) => line.filter((node) => (node.type === 'text' ? node.value !== '' : node.type !== 'element' || node.children.length > 0)));
}

function blockLines(highlight: Highlight, code: string, classes: readonly (string | number)[]): ElementContent[][] {
  const language = classes.filter((name) => String(name).startsWith('language-') || String(name).startsWith('lang-')).join(' ');
  let byLanguage = highlightedBlocks.get(code);
  const kept = byLanguage?.get(language);
  if (kept) return kept;
  const element: Element = { type: 'element', tagName: 'code', properties: { className: language ? [language] : [] }, children: [{ type: 'text', value: code }] };
  // An unknown language is reported to the file and left plain, as in a piece's own parse.
  highlight({ type: 'root', children: [{ type: 'element', tagName: 'pre', properties: {}, children: [element] }] }, { message: () => undefined } as never);
  const lines = splitLines(element.children);
  if (!byLanguage) highlightedBlocks.set(code, (byLanguage = new Map()));
  byLanguage.set(language, lines);
  return lines;
}

const lineCount = (nodes: readonly ElementContent[]): number =>
  nodes.reduce((count, node) => count + (node.type === 'text' ? node.value.split('\n').length - 1 : node.type === 'element' ? lineCount(node.children) : 0), 0);

// Gives `element` (a highlighted part) the lines of its whole block from `part.line` on.
function takeLines(highlight: Highlight, element: Element, part: CodePart): void {
  const count = lineCount(element.children);
  const lines = blockLines(highlight, part.code, (element.properties.className as (string | number)[] | undefined) ?? []).slice(part.line, part.line + count);
  element.children = lines.flatMap((line): ElementContent[] => [...line, { type: 'text', value: '\n' }]);
}

function codeElements(tree: Root): Element[] {
  const found: Element[] = [];
  const walk = (nodes: readonly RootContent[]) => {
    for (const node of nodes) {
      if (node.type !== 'element') continue;
      if (node.tagName === 'pre') {
        const code = node.children.find((child): child is Element => child.type === 'element' && child.tagName === 'code');
        if (code) found.push(code);
      } else {
        walk(node.children);
      }
    }
  };
  walk(tree.children);
  return found;
}

// A rehype step, after the highlighter, for a piece with parts of closed blocks.
export function wholeCodeBlocks(highlight: Highlight, parts: CodeParts) {
  return () => (tree: Root) => {
    const codes = codeElements(tree);
    const first = codes[0];
    const last = codes.at(-1);
    if (parts.first && first) takeLines(highlight, first, parts.first);
    if (parts.last && last && (last !== first || !parts.first)) takeLines(highlight, last, parts.last);
  };
}
