import { LRUCache } from 'lru-cache';
import { markdownElements, WARM_UP_TEXT } from './markdown-grammar';

// Pieces of answers parsed in workers: a long answer the page has not seen
// (one streamed faster than the page draws, or a conversation loaded) takes
// about 5 ms a kilobyte to parse, a second or more for 150 KB, where building
// the elements of a parsed tree takes a tenth of that. Where no worker can run,
// the page parses itself. A few workers, so that an answer that lands whole
// is parsed in a fraction of that, on a machine with cores to spare.
const WORKERS = Math.min(4, Math.max(1, (navigator.hardwareConcurrency || 2) - 1));
// Trees waiting to be built, by the length of their JSON text.
const TREE_CHARS = 8_000_000;

// A piece's tree as JSON text.
export interface ParsedPiece {
  text: string;
  tree: string | null;
}

const trees = new LRUCache<string, string>({ maxSize: TREE_CHARS, sizeCalculation: (tree) => Math.max(1, tree.length) });
const asked = new Set<string>();
const refused = new Set<string>();
// Started with the first piece asked for, or before; null once they failed, or where there are none.
let workers: Worker[] | null | undefined;
let next = 0;

function stopWorkers(why: unknown): void {
  if (workers === null) return;
  console.error('[ChatMarkdown] parsing on the page: the parsing worker failed:', why);
  for (const worker of workers ?? []) worker.terminate();
  workers = null;
  asked.clear();
}

function startWorkers(): Worker[] | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return Array.from({ length: WORKERS }, () => {
      const worker = new Worker(new URL('./markdown.worker.ts', import.meta.url), { type: 'module' });
      worker.onmessage = ({ data }: MessageEvent<ParsedPiece>) => {
        if (!asked.delete(data.text)) return;
        if (data.tree) trees.set(data.text, data.tree);
        else refused.add(data.text);
      };
      worker.onerror = (event) => stopWorkers(event.message);
      return worker;
    });
  } catch (error) {
    stopWorkers(error);
    return null;
  }
}

// Starts the workers ahead of the answers they will parse: a worker takes a
// while to load, and its first pieces parse slower than the ones after. The
// page's own parser (a new answer's last piece, a streaming one's growing
// end) is warmed up too, in a task of its own.
export function startParsingWorkers(): void {
  if (workers !== undefined) return;
  workers = startWorkers();
  setTimeout(() => markdownElements(WARM_UP_TEXT, {}), 0);
}

// Whether `text` is parsed, or being parsed, in a worker; false where the page must parse it.
export function parsesInWorker(text: string): boolean {
  startParsingWorkers();
  if (!workers || refused.has(text)) return false;
  if (asked.has(text) || trees.has(text)) return true;
  asked.add(text);
  const worker = workers[next % workers.length] as Worker;
  next += 1;
  worker.postMessage(text);
  return true;
}

export function hasTree(text: string): boolean {
  return trees.has(text);
}

// The tree of `text` as JSON text once a worker has parsed it, handed out once.
export function takeTree(text: string): string | undefined {
  const tree = trees.get(text);
  if (tree) trees.delete(text);
  return tree;
}
