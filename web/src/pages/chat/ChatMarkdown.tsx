import { Fragment, memo, useEffect, useMemo, useReducer, useRef, type ReactElement, type ReactNode } from 'react';
import type { Components } from 'react-markdown';
import { invoke } from '../../bridge/bridge';
import { t } from '../../i18n/translate';
import { fitsFrameBudget, spendFrameBudget } from './frame-budget';
import { isOwnAddress, isWebAddress, knowledgeLinkTarget, type KnowledgeLinkTarget } from './links';
import { grownPieces, markdownPieces, type CutText } from './markdown-blocks';
import { hasTree, parsesInWorker, takeTree } from './markdown-trees';
import { filledGaps, grownGaps, isMounted, SOURCE_PIECE_COST, type Gaps } from './mounted-pieces';
import { cachedMarkdown, parseMarkdown } from './parsed-markdown';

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
// Pieces are rendered in groups of this many, each group memoised on its
// pieces: a growing answer renders again only the group it grows in, not
// every piece before it.
const GROUP_PIECES = 16;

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

// Each piece in the page parsed, or null where it is not yet; undefined for
// pieces not in the page. The last pieces go first: the list opens at the end
// of a conversation, and a growing answer grows there. Pieces are parsed in a
// worker and their elements built here; the page itself parses a text's last
// piece while the text has nothing parsed yet (so a new text shows at once as
// before), a streaming text's growing last piece, and everything where no
// worker runs. Pieces not in the page yet go to the workers all the same. The
// budget is the frame's: a second render in the same frame does no more,
// unless its text has nothing parsed at all yet.
function parseWithinBudget(pieces: string[], gaps: Gaps, components: Components, streaming: boolean): (ReactElement | null | undefined)[] {
  const cached = pieces.map((piece) => cachedMarkdown(piece, components));
  const parsed = cached.map((element, at) => (isMounted(gaps, at) ? element ?? null : undefined));
  let anyParsed = parsed.some((element) => element);
  for (let at = pieces.length - 1; at >= 0; at -= 1) {
    const piece = pieces[at] as string;
    if (cached[at]) continue;
    const onPage = !anyParsed || (streaming && at === pieces.length - 1) || !parsesInWorker(piece);
    if (parsed[at] === undefined) continue;
    if (onPage) {
      if (anyParsed && !fitsFrameBudget(PARSE_BUDGET_MS, piece.length)) continue;
      parsed[at] = spendFrameBudget(piece.length, () => parseMarkdown(piece, components));
      anyParsed = true;
      continue;
    }
    if (!fitsFrameBudget(PARSE_BUDGET_MS, piece.length, 'build')) continue;
    const tree = takeTree(piece);
    if (tree) parsed[at] = spendFrameBudget(piece.length, () => parseMarkdown(piece, components, tree), 'build');
  }
  return parsed;
}

// An answer's Markdown; `links` replaces links with the chat's own (the
// knowledge preview renders without them). The text is parsed in pieces
// (see markdown-blocks), each once; a piece not parsed yet shows its source
// text. `streaming` marks a text that is still growing, whose pieces need not
// read as the whole text will.
export const ChatMarkdown = memo(function ChatMarkdown({ text, links = true, streaming = false, onKnowledgeLink }: {
  text: string; links?: boolean; streaming?: boolean; onKnowledgeLink?: KnowledgeLinkHandler;
}) {
  const components = links ? answerComponents(onKnowledgeLink) : PREVIEW_COMPONENTS;
  const lastCut = useRef<CutText | null>(null);
  const pieces = useMemo(() => {
    if (!streaming) return markdownPieces(text, { final: true });
    const cut = grownPieces(lastCut.current, text);
    lastCut.current = { text, pieces: cut };
    return cut;
  }, [text, streaming]);
  // The pieces not in the page yet, for the number of pieces they were worked out for.
  const mount = useRef<{ count: number; gaps: Gaps } | null>(null);
  if (mount.current?.count !== pieces.length) {
    mount.current = { count: pieces.length, gaps: grownGaps(mount.current?.gaps ?? [], mount.current?.count ?? 0, pieces.length) };
  }
  const { gaps } = mount.current;
  const parsed = parseWithinBudget(pieces, gaps, components, streaming);
  const [, renderAgain] = useReducer((frames: number) => frames + 1, 0);
  const pending = parsed.includes(null);
  useEffect(() => {
    if (gaps.length === 0 && !pending) return undefined;
    const frame = requestAnimationFrame(() => {
      // A piece that comes in built (parsed before, or its tree ready) costs a
      // whole piece of the frame's share; one that comes in as its source less.
      const cost = (at: number) => {
        const piece = pieces[at] as string;
        return cachedMarkdown(piece, components) || hasTree(piece) ? 1 : SOURCE_PIECE_COST;
      };
      if (mount.current) mount.current = { ...mount.current, gaps: filledGaps(mount.current.gaps, cost) };
      renderAgain();
    });
    return () => cancelAnimationFrame(frame);
  });
  const shown = parsed.map((element, at) => (element === null ? <p className="chat-markdown-source">{pieces[at]}</p> : element));
  const boxed = pieces.length >= LONG_PIECES;
  const groups: ReactElement[] = [];
  for (let group = 0; group * GROUP_PIECES < pieces.length; group += 1) {
    const first = group * GROUP_PIECES;
    const inGroup = shown.slice(first, first + GROUP_PIECES);
    if (boxed || inGroup.some((element) => element)) groups.push(<PieceGroup key={group} first={first} shown={inGroup} boxed={boxed} />);
  }
  return <div className="chat-markdown">{groups}</div>;
});

interface PieceGroupProps {
  // The index of the group's first piece in the text.
  first: number;
  // Its pieces' elements; undefined for those not in the page, which a boxed
  // text keeps an empty box for (chat.css).
  shown: (ReactElement | undefined)[];
  boxed: boolean;
}

const samePieces = (before: PieceGroupProps, after: PieceGroupProps) =>
  before.first === after.first && before.boxed === after.boxed && before.shown.length === after.shown.length &&
  before.shown.every((element, index) => element === after.shown[index]);

const PieceGroup = memo(function PieceGroup({ first, shown, boxed }: PieceGroupProps) {
  return shown.map((element, index) => {
    if (!boxed) return element ? <Fragment key={first + index}>{element}</Fragment> : null;
    return element
      ? <div key={first + index} className="chat-markdown-piece">{element}</div>
      : <div key={first + index} className="chat-markdown-pending" />;
  });
}, samePieces);
