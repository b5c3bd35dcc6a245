import { LRUCache } from 'lru-cache';
import type { CodeParts } from './markdown-blocks';

// Pieces of answers parsed in workers: a long answer the page has not seen
// (one streamed faster than the page draws, or a conversation loaded) takes
// about 5 ms a kilobyte to parse, a second or more for 150 KB, where building
// the elements of a parsed tree takes a tenth of that. Where no worker can run,
// the page parses itself. A few workers, so that an answer that lands whole
// is parsed in a fraction of that, on a machine with cores to spare.
const WORKERS = Math.min(4, Math.max(1, (navigator.hardwareConcurrency || 2) - 1));
// Trees waiting to be built, by the length of their JSON text: a few long
// answers' worth (a tree's JSON is several times its source). Those of a
// conversation no longer shown go with it (forgetWaitingPieces).
const TREE_CHARS = 3_000_000;
// Pieces a worker could not parse, which the page parses itself.
const REFUSED_PIECES = 256;

// A piece to parse: its source, the parts of closed code blocks it has, and
// the key it is parsed under.
export interface PieceToParse {
  key: string;
  source: string;
  code?: CodeParts;
}

// A piece's tree as JSON text.
export interface ParsedPiece {
  key: string;
  tree: string | null;
}

// Workers with nothing to parse for this long end, giving back what their
// parses took; the next piece starts them again.
const IDLE_MS = 15_000;

// Pieces a worker has at most at once: the one it parses and the next few.
// The rest wait here, so that the pieces asked for last, the end of the
// newest text, go first instead of after every piece asked for before.
const WORKER_QUEUE = 3;
// A worker and the pieces sent to it that it has not answered yet.
interface ParsingWorker {
  worker: Worker;
  pieces: number;
}

const trees = new LRUCache<string, string>({ maxSize: TREE_CHARS, sizeCalculation: (tree) => Math.max(1, tree.length) });
// Pieces sent to a worker and not answered yet; those still to send, the next
// first; and those asked for in the task now running (a render, end first),
// which go ahead of the rest in that order once the task is done.
const sent = new Set<string>();
let waiting: PieceToParse[] = [];
let askedNow: PieceToParse[] = [];
const refused = new LRUCache<string, true>({ max: REFUSED_PIECES });
// Started with the first piece asked for, or before; null once they failed, or where there are none.
let workers: ParsingWorker[] | null | undefined;
let idleTimer: ReturnType<typeof setTimeout> | null = null;
const idle = () => sent.size === 0 && waiting.length === 0;

// Ends the workers once they had nothing to parse for IDLE_MS.
function restWhenIdle(): void {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
  if (!workers || !idle()) return;
  idleTimer = setTimeout(() => {
    idleTimer = null;
    if (!workers || !idle()) return;
    for (const { worker } of workers) worker.terminate();
    workers = undefined;
  }, IDLE_MS);
}

function stopWorkers(why: unknown): void {
  if (workers === null) return;
  console.error('[ChatMarkdown] parsing on the page: the parsing worker failed:', why);
  for (const { worker } of workers ?? []) worker.terminate();
  workers = null;
  sent.clear();
  waiting = [];
}

function sendWaiting(): void {
  for (const entry of workers ?? []) {
    while (entry.pieces < WORKER_QUEUE && waiting.length > 0) {
      const piece = waiting.shift() as PieceToParse;
      sent.add(piece.key);
      entry.pieces += 1;
      entry.worker.postMessage(piece);
    }
  }
}

function startWorkers(): ParsingWorker[] | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return Array.from({ length: WORKERS }, () => {
      const entry: ParsingWorker = { worker: new Worker(new URL('./markdown.worker.ts', import.meta.url), { type: 'module' }), pieces: 0 };
      entry.worker.onmessage = ({ data }: MessageEvent<ParsedPiece>) => {
        if (!sent.delete(data.key)) return;
        entry.pieces -= 1;
        if (data.tree) trees.set(data.key, data.tree);
        else refused.set(data.key, true);
        sendWaiting();
        restWhenIdle();
      };
      entry.worker.onerror = (event) => stopWorkers(event.message);
      return entry;
    });
  } catch (error) {
    stopWorkers(error);
    return null;
  }
}

// Starts the workers ahead of the answers they will parse: a worker takes a
// while to load, and its first pieces parse slower than the ones after.
export function startParsingWorkers(): void {
  if (workers !== undefined) return;
  workers = startWorkers();
}

// Whether `piece` is parsed, or being parsed, in a worker; false where the
// page must parse it. A piece still waiting moves up to where it is asked for
// now; what waits is sent once the task that asked for it is done.
export function parsesInWorker(piece: PieceToParse): boolean {
  startParsingWorkers();
  if (!workers || refused.has(piece.key)) return false;
  if (sent.has(piece.key) || trees.has(piece.key)) return true;
  if (askedNow.length === 0) queueMicrotask(takeAsked);
  askedNow.push(piece);
  return true;
}

function takeAsked(): void {
  const asked = new Map(askedNow.map((piece) => [piece.key, piece]));
  askedNow = [];
  if (!workers) return;
  waiting = [...asked.values(), ...waiting.filter((piece) => !asked.has(piece.key))];
  sendWaiting();
}

// Drops the trees not built yet and the pieces not sent yet: their
// conversation is no longer shown. Those in a worker now still come back, to
// keep each worker's count of pieces.
export function forgetWaitingPieces(): void {
  trees.clear();
  waiting = [];
}

export function hasTree(key: string): boolean {
  return trees.has(key);
}

// The tree of the piece under `key` as JSON text once a worker has parsed it, handed out once.
export function takeTree(key: string): string | undefined {
  const tree = trees.get(key);
  if (tree) trees.delete(key);
  return tree;
}
