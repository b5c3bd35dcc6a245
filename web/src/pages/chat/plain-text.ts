import { createElement, Fragment, type ReactElement } from 'react';
import { LRUCache } from 'lru-cache';

// A piece of an answer waiting for its formatting holds its text all the
// same, as a browser's content-visibility keeps the text of what it does not
// lay out: the paragraphs, code lines, rows and items, without the Markdown's
// marks (no fences, no emphasis marks, no table rules), in a few plain
// elements that cost little to build and lay out. So a selection across it
// copies its words, the layout's height is near what the formatted piece
// will have, and the piece only changes its look once it is formatted.
//
// The height a piece or a message will take is also judged from its text
// (estimatedHeight), for the boxes the page does not lay out yet.

export type PlainKind = 'paragraph' | 'code' | 'lines' | 'heading';
export interface PlainBlock {
  kind: PlainKind;
  text: string;
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const TABLE_ROW = /^ {0,3}\|/;
const TABLE_DELIMITER = /^ {0,3}\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$/;
const HEADING = /^ {0,3}#{1,6}(?:[ \t]+|$)/;
const LIST_ITEM = /^(\s*)(?:[-+*]|(\d{1,9}[.)]))[ \t]+/;
const QUOTE = /^ {0,3}> ?/;
const RULE = /^ {0,3}(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,})$/;

// A line's words without the inline marks: images keep their description (as
// a copy of the page gives it), links their text, code spans their code,
// emphasis its words.
export function plainInline(line: string): string {
  return line
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[([^\]]+)\]\([^)]*\)/g, '$1')
    .replace(/`+([^`]+)`+/g, '$1')
    .replace(/(\*\*|__)(?=\S)([^*_]*?\S)\1/g, '$2')
    .replace(/(^|[^\w*])\*(?=\S)([^*\n]*?\S)\*(?!\w)/g, '$1$2')
    .replace(/~~(?=\S)([^~]*?\S)~~/g, '$1');
}

const cells = (row: string) => row.trim().replace(/^\|/, '').replace(/(?<!\\)\|$/, '').split(/(?<!\\)\|/).map((cell) => plainInline(cell.trim()));

// The blocks of a piece's source; `opener`: the characters at its start that
// repeat the opening of the code block or table it carries on (not its text).
export function plainBlocks(source: string, opener = 0): PlainBlock[] {
  const blocks: PlainBlock[] = [];
  const head = source.slice(0, opener);
  let fence: string | null = head !== '' ? (FENCE.exec(head)?.[1] ?? null) : null;
  let inTable = head !== '' && fence === null;
  let open: PlainBlock | null = null;
  const close = () => {
    if (open && open.text !== '') blocks.push(open);
    open = null;
  };
  const add = (kind: PlainKind, text: string) => {
    if (open?.kind !== kind) {
      close();
      open = { kind, text };
    } else {
      open.text += `\n${text}`;
    }
  };
  const lines = source.slice(opener).split('\n');
  if (lines.at(-1) === '') lines.pop();
  for (const line of lines) {
    if (fence !== null) {
      const marker = FENCE.exec(line)?.[1];
      if (marker && marker[0] === fence[0] && marker.length >= fence.length && line.trim() === marker) {
        // An empty block still shows its panel.
        if (open === null) open = { kind: 'code', text: ' ' };
        close();
        fence = null;
        continue;
      }
      if (open?.kind !== 'code') {
        close();
        open = { kind: 'code', text: line };
      } else {
        open.text += `\n${line}`;
      }
      continue;
    }
    const marker = FENCE.exec(line)?.[1];
    if (marker) {
      close();
      fence = marker;
      open = null;
      continue;
    }
    if (line.trim() === '') {
      close();
      inTable = false;
      continue;
    }
    if (TABLE_ROW.test(line) || inTable) {
      if (TABLE_DELIMITER.test(line)) continue;
      inTable = true;
      add('lines', cells(line).join('  '));
      continue;
    }
    if (RULE.test(line)) {
      close();
      continue;
    }
    if (HEADING.test(line)) {
      close();
      blocks.push({ kind: 'heading', text: plainInline(line.replace(HEADING, '').replace(/[ \t]+#+[ \t]*$/, '')) });
      continue;
    }
    const item = LIST_ITEM.exec(line);
    if (item) {
      add('lines', `${item[1] ?? ''}${item[2] ? `${item[2]} ` : '• '}${plainInline(line.slice(item[0].length).replace(/^\[[ xX]\] /, ''))}`);
      continue;
    }
    const text = plainInline(line.replace(QUOTE, ''));
    if (open?.kind === 'lines') open.text += `\n${text}`;
    else add('paragraph', text);
  }
  if (fence !== null && open === null) open = { kind: 'code', text: ' ' };
  close();
  return blocks;
}

const ELEMENT: Record<PlainKind, (text: string, key: number) => ReactElement> = {
  paragraph: (text, key) => createElement('p', { key }, text),
  heading: (text, key) => createElement('p', { key, className: 'chat-plain-heading' }, text),
  lines: (text, key) => createElement('p', { key, className: 'chat-plain-lines' }, text),
  code: (text, key) => createElement('pre', { key }, createElement('code', null, text)),
};

// The metrics of the answers' column, measured once the page has one
// (setColumnWidth); until then those of the list's full width.
interface Metrics {
  width: number;
  // Of the answers' text (14 px, line height 1.65) and code (13 px).
  line: number;
  codeLine: number;
  paragraphGap: number;
  // Widths in px: of each ASCII character, of a wide (CJK) one, of code's.
  ascii: Float32Array;
  wide: number;
  other: number;
  codeChar: number;
}

function defaultAscii(): Float32Array {
  const widths = new Float32Array(128).fill(7.2);
  widths[32] = 3.9;
  return widths;
}

const metrics: Metrics = {
  width: 840, line: 23.1, codeLine: 21.45, paragraphGap: 14, ascii: defaultAscii(), wide: 14, other: 7.5, codeChar: 7.8,
};
let measured = false;

// Measures the characters' widths in the answers' font once.
function measureFont(font: string, codeFont: string): void {
  measured = true;
  let context: CanvasRenderingContext2D | null = null;
  try {
    context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  } catch {
    context = null;
  }
  if (!context) return;
  context.font = font;
  for (let code = 32; code < 127; code += 1) metrics.ascii[code] = context.measureText(String.fromCharCode(code)).width || 7.2;
  metrics.wide = context.measureText('中').width || 14;
  metrics.other = context.measureText('é').width || 7.5;
  context.font = codeFont;
  metrics.codeChar = context.measureText('m').width || 7.8;
}

// The width the answers' text wraps at, from the transcript's rows.
export function setColumnWidth(width: number, element?: Element): void {
  if (width > 0) metrics.width = width;
  if (!measured && element && typeof getComputedStyle === 'function') {
    const style = getComputedStyle(element);
    const family = style.fontFamily || 'sans-serif';
    measureFont(`14px ${family}`, '13px ui-monospace, SFMono-Regular, Menlo, monospace');
  }
}

export const columnWidth = () => metrics.width;

// The lines a text of proportional characters takes at `width`.
function textLines(text: string, width: number): number {
  let lines = 0;
  for (const line of text.split('\n')) {
    let px = 0;
    for (let at = 0; at < line.length; at += 1) {
      const code = line.charCodeAt(at);
      px += code < 128 ? (metrics.ascii[code] as number) : code >= 0x2e80 ? metrics.wide : metrics.other;
    }
    // Words wrap before the edge: about half a word's room is lost a line.
    lines += Math.max(1, Math.ceil(px / Math.max(1, width - 24)));
  }
  return lines;
}

// The height in px the blocks take formatted, about, at the column's width.
export function blocksHeight(blocks: readonly PlainBlock[], width = metrics.width): number {
  let height = 0;
  for (const block of blocks) {
    if (block.kind === 'code') {
      height += block.text.split('\n').length * metrics.codeLine + 24 + metrics.paragraphGap;
    } else if (block.kind === 'lines') {
      height += textLines(block.text, width - 28) * metrics.line + metrics.paragraphGap;
    } else {
      height += textLines(block.text, width) * metrics.line * (block.kind === 'heading' ? 1.25 : 1) + metrics.paragraphGap;
    }
  }
  return Math.round(Math.max(metrics.line, height - metrics.paragraphGap));
}

export interface PlainPiece {
  element: ReactElement;
  height: number;
}

// Plain pieces by source (and opener), for the frames and rows that show them again.
const pieces = new LRUCache<string, PlainPiece & { width: number }>({ max: 2000 });

export function plainPiece(source: string, opener = 0): PlainPiece {
  const key = `${opener}:${source}`;
  const kept = pieces.get(key);
  if (kept && kept.width === metrics.width) return kept;
  const blocks = plainBlocks(source, opener);
  const made = {
    element: createElement(Fragment, null, blocks.map((block, at) => ELEMENT[block.kind](block.text, at))),
    height: blocksHeight(blocks),
    width: metrics.width,
  };
  pieces.set(key, made);
  return made;
}

// The height a message's text takes formatted, about: the rows of the
// transcript that were never drawn are placed by it.
const texts = new LRUCache<string, { height: number; width: number }>({ max: 4000 });

export function estimatedTextHeight(key: string, text: string): number {
  const kept = texts.get(key);
  if (kept && kept.width === metrics.width) return kept.height;
  const height = text === '' ? 0 : blocksHeight(plainBlocks(text));
  texts.set(key, { height, width: metrics.width });
  return height;
}

// The height of a user's text in its bubble (72 % of the column), clamped to 6 lines when long.
export function estimatedUserTextHeight(text: string, clamped: boolean): number {
  const lines = textLines(text, metrics.width * 0.72 - 28);
  return Math.min(lines, clamped ? 6 : lines) * metrics.line;
}
