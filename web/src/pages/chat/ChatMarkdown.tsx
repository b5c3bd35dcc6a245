import { Fragment, memo, useContext, useEffect, useMemo, useReducer, useRef, type ReactElement, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import type { Components } from 'react-markdown';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';
import { fitsFrameBudget, spendFrameBudget } from './frame-budget';
import { isOwnAddress, isWebAddress, knowledgeLinkTarget, type KnowledgeLinkTarget } from './links';
import { grownPieces, markdownPieces, type CodeParts, type CutText } from './markdown-blocks';
import { hasTree, parsesInWorker, takeTree, type PieceToParse } from './markdown-trees';
import {
  filledGaps, FIRST_FRAME_PIECES, frameShareLeft, gapsCost, grownGaps, isMounted, SOURCE_PIECE_COST, spendFrameShare, type Gaps,
} from './mounted-pieces';
import { NearView } from './near-view';
import { ConversationPieces, parseMarkdown, type ParsedPieces } from './parsed-markdown';
import { plainPiece, type PlainPiece } from './plain-text';

export type KnowledgeLinkHandler = (target: KnowledgeLinkTarget) => void;

// Parsing in one frame (by every answer on the page) stops after this long;
// the rest follows in the frames after, so that a long answer arriving at
// once never holds the page. Pieces come into the page a few a frame as well
// (mounted-pieces). The frame also puts the new elements into the page, and
// one that follows a growing answer draws the whole view again.
const PARSE_BUDGET_MS = 6;
// A text of this many pieces or more keeps each piece in a box of its own
// that the page lays out and paints only while it is in view (chat.css): a
// whole long answer laid out at once takes as long as parsing it.
const LONG_PIECES = 8;
// A text that grew by pieces not parsed yet shows as it was until its last
// pieces are (a worker parses them in a few ms), for at most this long: the
// frame that brings them in moves the view that follows the end, and WebKitGTK
// then draws the whole view again, so it should bring them in formatted, not
// as their source that turns formatted a frame later and moves the view again.
const HOLD_MS = 250;
// A streaming text's last piece the page parses itself: while it grows, or
// while it is this short.
const SMALL_END_CHARS = 200;
// A piece the page would parse itself goes to a worker all the same when it
// is longer than this (a text that must be read whole, a paragraph that runs
// on): it would take the whole frame, as a frame's first parse always runs.
const PAGE_PIECE_CHARS = 4000;
// Pieces are rendered in groups of this many, each group memoised on its
// pieces: a growing answer renders again only the group it grows in, not
// every piece before it.
const GROUP_PIECES = 16;
const ALL_NEAR = () => true;

export function openWebLink(url: string): void {
  invoke('plugin:opener|open_url', { url }).catch((error: unknown) => console.error('[ChatMarkdown] Failed to open link:', error));
}

// The plain text of a link's children.
function plainText(children: ReactNode): string {
  const parts: string[] = [];
  const walk = (node: ReactNode) => {
    if (typeof node === 'string' || typeof node === 'number') parts.push(String(node));
    else if (Array.isArray(node)) node.forEach(walk);
  };
  walk(children);
  return parts.join('').trim();
}

// A remote image would be fetched as soon as it renders, sending whatever its
// address carries to that server: any image the page does not serve itself
// stays a link until the user opens it.
const image: Components['img'] = ({ src, alt }) => {
  const address = typeof src === 'string' ? src : '';
  if (address && !isOwnAddress(address)) {
    return (
      <a href={address} className="chat-markdown-remote-image" title={address} onClick={(event) => {
        event.preventDefault();
        if (isWebAddress(address)) openWebLink(address);
      }}>
        🖼 {alt || address}
      </a>
    );
  }
  return <img src={address || undefined} alt={alt ?? ''} loading="lazy" />;
};

function linkComponents(onKnowledgeLink: KnowledgeLinkHandler | undefined): Components {
  return {
    img: image,
    a({ href, title, children }) {
      const target = knowledgeLinkTarget(href, plainText(children));
      return (
        <a href={href} title={target ? t('chat.knowledgePreview.viewFile') : title} className={target ? 'chat-markdown-file-link' : undefined}
          onClick={(event) => {
            event.preventDefault();
            if (target && onKnowledgeLink) onKnowledgeLink(target);
            else if (href && isWebAddress(href)) openWebLink(href);
          }}>
          {children}
        </a>
      );
    },
  };
}

// The link components are built once per callback: parsed pieces are kept per component set.
const PREVIEW_COMPONENTS: Components = { img: image };
const NO_CALLBACK_COMPONENTS = linkComponents(undefined);
const componentsByCallback = new WeakMap<KnowledgeLinkHandler, Components>();
function answerComponents(onKnowledgeLink: KnowledgeLinkHandler | undefined): Components {
  if (!onKnowledgeLink) return NO_CALLBACK_COMPONENTS;
  let components = componentsByCallback.get(onKnowledgeLink);
  if (!components) {
    components = linkComponents(onKnowledgeLink);
    componentsByCallback.set(onKnowledgeLink, components);
  }
  return components;
}

// Which last piece the page parses itself though a worker runs: a streaming
// text's (`endOnPage`), and that of a text with nothing parsed yet
// (`firstOnPage`), so that a new text shows at once. `near`: whether a piece
// not in the page is near enough to the view to be parsed already.
interface PageParses {
  endOnPage: boolean;
  firstOnPage: boolean;
  near: (index: number) => boolean;
}

// A text's parsed pieces, by key: its own, kept while it is shown, and those
// of its conversation. A streaming text's growing end is kept only as its
// own: each version of it would be dropped by the next.
class TextPieces {
  own = new Map<string, ReactElement>();
  constructor(readonly components: Components, readonly conversation: ParsedPieces | null) {}

  find(key: string): ReactElement | undefined {
    return this.own.get(key) ?? this.conversation?.get(key, this.components);
  }

  keep(key: string, element: ReactElement, shared: boolean): void {
    this.own.set(key, element);
    if (shared) this.conversation?.set(key, this.components, element);
  }

  // Keeps only the pieces under `keys`, those of the texts shown now.
  keepOnly(keys: readonly string[]): void {
    const own = new Map<string, ReactElement>();
    for (const key of keys) {
      const element = this.own.get(key);
      if (element) own.set(key, element);
    }
    this.own = own;
  }
}

// The characters of the whole code blocks a piece has parts of.
const codePartChars = ({ first, last }: CodeParts) => (first?.code.length ?? 0) + (last?.code.length ?? 0);

// The keys a text's pieces are found under: a piece with parts of closed code
// blocks shows as it was parsed before its block closed until it is parsed again.
const shownKeys = (pieces: readonly PieceToParse[]) => pieces.flatMap((piece) => (piece.code ? [piece.key, piece.source] : [piece.key]));

// Each piece in the page parsed, or null where it is not yet; undefined for
// pieces not in the page. The last pieces go first: the list opens at the end
// of a conversation, and a growing answer grows there. Pieces are parsed in a
// worker and their elements built here; the page itself parses the last
// pieces `pageParses` names, and everything where no worker runs. Pieces not
// in the page yet go to the workers once they are near the view, ahead of
// coming in; those far from it are not parsed at all. The budget is the frame's:
// a second render in the same frame does no more, unless its text has nothing
// parsed at all yet. `lastInWorker`: the last piece in the page still waiting
// for a worker's tree or for its elements to be built from it, or -1, not
// counting those that show as parsed before their code block closed (`stale`).
function parseWithinBudget(pieces: PieceToParse[], gaps: Gaps, store: TextPieces, { endOnPage, firstOnPage, near }: PageParses):
  { parsed: (ReactElement | null | undefined)[]; lastInWorker: number; stale: boolean } {
  const cached = pieces.map((piece) => store.find(piece.key));
  const before = pieces.map((piece, at) => (cached[at] || !piece.code ? undefined : store.find(piece.source)));
  const parsed = cached.map((element, at) => (isMounted(gaps, at) ? element ?? before[at] ?? null : undefined));
  let anyParsed = !firstOnPage || parsed.some((element) => element);
  let lastInWorker = -1;
  let stale = false;
  for (let at = pieces.length - 1; at >= 0; at -= 1) {
    const piece = pieces[at] as PieceToParse;
    const { key, source, code } = piece;
    const element = cached[at];
    if (element) {
      store.keep(key, element, false);
      continue;
    }
    const shownBefore = before[at];
    if (shownBefore) store.keep(source, shownBefore, false);
    // Only the pieces near the view (and a text's last few, where a new text
    // or a growing one shows first) are formatted: one that came near and
    // left again before its turn waits, in its plain text, for the next time,
    // and leaves the frames' budget to those the view has now.
    if (!near(at) && at < pieces.length - FIRST_FRAME_PIECES) continue;
    const growingEnd = endOnPage && at === pieces.length - 1;
    const wanted = (!anyParsed || growingEnd) && source.length <= PAGE_PIECE_CHARS;
    // A piece with parts of a long closed code block takes the highlighting of
    // the whole block, hundreds of milliseconds for a long one (the frame in
    // which a streamed block closes): the page reads the piece alone and
    // leaves the whole block's colours to a worker.
    const alone = wanted && code !== undefined && codePartChars(code) > PAGE_PIECE_CHARS && parsesInWorker(piece);
    const onPage = (wanted && !alone) || (!wanted && !parsesInWorker(piece));
    if (parsed[at] === undefined) continue;
    if (onPage) {
      if (anyParsed && !fitsFrameBudget(PARSE_BUDGET_MS, source.length)) {
        stale ||= shownBefore !== undefined;
        continue;
      }
      const made = spendFrameBudget(source.length, () => parseMarkdown(source, store.components, { code }));
      store.keep(key, made, !growingEnd);
      parsed[at] = made;
      anyParsed = true;
      continue;
    }
    const treeJson = fitsFrameBudget(PARSE_BUDGET_MS, source.length, 'build') ? takeTree(key) : undefined;
    if (treeJson) {
      const built = spendFrameBudget(source.length, () => parseMarkdown(source, store.components, { treeJson }), 'build');
      store.keep(key, built, true);
      parsed[at] = built;
    } else if (shownBefore) {
      stale = true;
    } else if (alone && (!anyParsed || fitsFrameBudget(PARSE_BUDGET_MS, source.length))) {
      // Shown as it reads alone, as it was before its block closed, until the worker's tree is built.
      const made = spendFrameBudget(source.length, () => parseMarkdown(source, store.components));
      store.keep(source, made, false);
      parsed[at] = made;
      anyParsed = true;
      stale = true;
    } else {
      lastInWorker = Math.max(lastInWorker, at);
    }
  }
  return { parsed, lastInWorker, stale };
}

// An answer's Markdown; `links` replaces links with the chat's own (the
// knowledge preview renders without them). The text is parsed in pieces
// (see markdown-blocks), each once; a piece not parsed yet shows its source
// text, but a text that grew keeps showing as it was until the workers have
// parsed its last pieces (HOLD_MS). `streaming` marks a text that is still
// growing, whose pieces need not read as the whole text will.
export const ChatMarkdown = memo(function ChatMarkdown({ text, links = true, streaming = false, onKnowledgeLink }: {
  text: string; links?: boolean; streaming?: boolean; onKnowledgeLink?: KnowledgeLinkHandler;
}) {
  const components = links ? answerComponents(onKnowledgeLink) : PREVIEW_COMPONENTS;
  const conversation = useContext(ConversationPieces);
  const store = useRef<TextPieces | null>(null);
  if (store.current?.components !== components || store.current.conversation !== conversation) {
    store.current = new TextPieces(components, conversation);
  }
  const lastCut = useRef<CutText | null>(null);
  const shownLast = useRef<{ text: string; pieces: PieceToParse[]; element: ReactElement } | null>(null);
  const holdSince = useRef<number | null>(null);
  const drawnText = useRef<string | null>(null);
  const { pieces, continued, openers } = useMemo(() => {
    // A finished text is cut once; the streamed cut is no longer needed.
    let cut: CutText;
    if (streaming) cut = lastCut.current = grownPieces(lastCut.current, text);
    else [cut, lastCut.current] = [markdownPieces(text, { final: true }), null];
    const toParse = cut.sources.map((source, at): PieceToParse => ({ key: cut.keys[at] as string, source, code: cut.code[at] }));
    return { pieces: toParse, continued: cut.continued, openers: cut.openers };
  }, [text, streaming]);
  // The pieces not in the page yet, for the number of pieces they were worked
  // out for. They change only with the text shown: a text held back brings
  // no piece into the page, so the frame that shows it brings only its end.
  const mount = useRef<{ count: number; gaps: Gaps }>({ count: 0, gaps: [] });
  const gaps = mount.current.count === pieces.length ? mount.current.gaps : grownGaps(mount.current.gaps, mount.current.count, pieces.length);
  // A text that grew from the one shown keeps showing that one while its end is parsed.
  const before = shownLast.current;
  const grown = before !== null && before.text !== text && text.startsWith(before.text);
  const end = pieces[pieces.length - 1] as PieceToParse;
  const endOnPage = streaming && (before?.pieces.length === pieces.length || end.source.length <= SMALL_END_CHARS);
  const [, renderAgain] = useReducer((frames: number) => frames + 1, 0);
  // A long text's pieces come in as they come near the view; a short one's all.
  const boxed = pieces.length >= LONG_PIECES;
  const nearView = useRef<NearView | null>(null);
  nearView.current ??= new NearView(renderAgain);
  useEffect(() => () => nearView.current?.disconnect(), []);
  const near = boxed ? nearView.current.has : ALL_NEAR;
  const { parsed, lastInWorker, stale } = parseWithinBudget(pieces, gaps, store.current, { endOnPage, firstOnPage: !grown, near });
  const endReady = lastInWorker < Math.max(0, pieces.length - FIRST_FRAME_PIECES);
  if (!grown || endReady) holdSince.current = null;
  else holdSince.current ??= performance.now();
  const holding = grown && !endReady && performance.now() - (holdSince.current ?? 0) < HOLD_MS;
  const pending = stale || parsed.some((element, at) => element === null && (near(at) || at >= pieces.length - FIRST_FRAME_PIECES));
  useEffect(() => {
    if (holding) {
      const frame = requestAnimationFrame(() => flushSync(renderAgain));
      return () => cancelAnimationFrame(frame);
    }
    // The frame that draws a new text (a stream's growth, the stored answer
    // taking over) lays it out and, following the end, paints the whole view:
    // pieces out of view come in from the frame after it.
    const tookText = drawnText.current !== text;
    drawnText.current = text;
    const nearOut = boxed ? (nearView.current as NearView).anyIn(gaps) : gaps.length > 0;
    if (!nearOut && !pending) return undefined;
    const fill = (frameTime: number) => {
      // A piece that comes in built (parsed before, or its tree ready) costs a
      // whole piece of the frame's share; one that comes in as its source less.
      const cost = (at: number) => {
        const { key } = pieces[at] as PieceToParse;
        return store.current?.find(key) || hasTree(key) ? 1 : SOURCE_PIECE_COST;
      };
      const out = mount.current.gaps;
      if (out.length > 0) {
        const share = frameShareLeft(frameTime);
        // Other texts took this frame's share: this one's pieces come in a frame later.
        if (share <= 0) {
          frame = requestAnimationFrame(fill);
          return;
        }
        const left = filledGaps(out, cost, share, near);
        spendFrameShare(frameTime, gapsCost(out, cost) - gapsCost(left, cost));
        mount.current = { ...mount.current, gaps: left };
      }
      // Within the frame, as the stream's growth is (ChatPage).
      flushSync(renderAgain);
    };
    let frame = requestAnimationFrame(tookText && !pending ? () => (frame = requestAnimationFrame(fill)) : fill);
    return () => cancelAnimationFrame(frame);
  });
  // Every piece shows its text: formatted once parsed and in the page, plain until then.
  const plains = pieces.map((piece, at) => plainPiece(piece.source, openers[at] ?? 0));
  const groups: ReactElement[] = [];
  for (let group = 0; group * GROUP_PIECES < pieces.length; group += 1) {
    const first = group * GROUP_PIECES;
    groups.push(<PieceGroup key={group} first={first} shown={parsed.slice(first, first + GROUP_PIECES)} plains={plains.slice(first, first + GROUP_PIECES)}
      joins={continued.slice(first, first + GROUP_PIECES + 1)} boxed={boxed} watch={nearView.current.watch} />);
  }
  if (holding) {
    store.current.keepOnly([...shownKeys(before.pieces), ...shownKeys(pieces)]);
    return before.element;
  }
  store.current.keepOnly(shownKeys(pieces));
  const element = <div className="chat-markdown">{groups}</div>;
  shownLast.current = { text, pieces, element };
  mount.current = { count: pieces.length, gaps };
  return element;
});

interface PieceGroupProps {
  // The index of the group's first piece in the text.
  first: number;
  // Its pieces' formatted elements; null or undefined for those not formatted
  // yet, which show their plain text (plain-text) until they are.
  shown: (ReactElement | null | undefined)[];
  // Each piece's plain text and the height it will take, about.
  plains: PlainPiece[];
  // For each piece and the one after the group, whether it carries on a code
  // block or table of the piece before it.
  joins: boolean[];
  boxed: boolean;
  // The ref of the plain pieces, which tells when they come near the view.
  watch: (element: HTMLElement | null) => (() => void) | undefined;
}

const sameItems = <T,>(before: readonly T[], after: readonly T[]) => before.length === after.length && before.every((item, index) => item === after[index]);
const samePieces = (before: PieceGroupProps, after: PieceGroupProps) =>
  before.first === after.first && before.boxed === after.boxed && before.watch === after.watch && sameItems(before.shown, after.shown) &&
  sameItems(before.plains, after.plains) && sameItems(before.joins, after.joins);

// The classes that show the pieces of one code block or table as one block (chat.css).
const joinClasses = (above: boolean, below: boolean) =>
  [above && 'chat-markdown-joins-above', below && 'chat-markdown-joins-below'].filter(Boolean).join(' ');
const classes = (...names: string[]) => names.filter(Boolean).join(' ');

// A long text's pieces each in a box of their own that the page lays out and
// paints only near the view (chat.css), holding the size its text will take
// until it is first laid out; a short text's pieces as they are.
const PieceGroup = memo(function PieceGroup({ first, shown, plains, joins, boxed, watch }: PieceGroupProps) {
  return shown.map((element, index) => {
    const at = first + index;
    const joined = joinClasses(joins[index] === true, joins[index + 1] === true);
    const plain = plains[index] as PlainPiece;
    if (boxed) {
      const style = { containIntrinsicSize: `auto ${plain.height}px` };
      if (!element) {
        return (
          // `data-out`: not to be formatted until it comes near the view.
          <div key={at} className={classes('chat-markdown-piece chat-markdown-plain', joined)} style={style} data-piece={at}
            data-out={element === undefined ? '' : undefined} ref={watch}>
            {plain.element}
          </div>
        );
      }
      return <div key={at} className={classes('chat-markdown-piece', joined)} style={style}>{element}</div>;
    }
    if (!element) return <div key={at} className={classes('chat-markdown-plain', joined)}>{plain.element}</div>;
    return joined ? <div key={at} className={joined}>{element}</div> : <Fragment key={at}>{element}</Fragment>;
  });
}, samePieces);
