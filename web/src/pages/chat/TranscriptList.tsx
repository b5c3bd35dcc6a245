import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ChatMessage, PlanStep } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import type { KnowledgeLinkHandler } from './ChatMarkdown';
import { ChatMessageBubble } from './ChatMessageBubble';
import type { ShownRetry } from './retry-text';
import { StatusLine } from './StatusLine';
import { ConversationPieces, ParsedPieces } from './parsed-markdown';
import { displayedMessages } from './transcript-rows';
import { turnBubbles, useTranscriptRows } from './turn-rows';
import './chat.css';
import { pendingCallActivity, type ChatActivityItem, type ChatRunPhase, type PendingToolCall } from './tools';
import { isTextField } from '../../shell/text-field';
import { isLongText, userText } from './message-text';
import { estimatedTextHeight, estimatedUserTextHeight, setColumnWidth } from './plain-text';
import type { Row } from './turn-rows';

// The running turn's row, until measured; a message's row is judged from its text (rowHeight).
const ESTIMATED_ROW_PX = 160;
// Rows drawn beyond the view on each side. A long answer's
// pieces far from the view cost only their plain text, not laid out (chat.css).
const OVERSCAN_ROWS = 6;
// What a bubble adds to its text: a user's bubble padding and the line of its
// time and copy button; an answer's footer with its copy button and usage.
const USER_CHROME_PX = 20 + 6 + 24;
const FOOTER_PX = 6 + 31;
// Page Up and Page Down keep this much of the view they leave in sight.
const PAGE_OVERLAP_PX = 48;
const ROW_GAP_PX = 24;
const PADDING_START_PX = 28;
const PADDING_END_PX = 24;
// Within this distance of the end the view counts as at the end and keeps following.
const STICK_PX = 32;
// A scroll this soon after the user's wheel, touch, pointer or key is the user's.
const USER_SCROLL_MS = 1000;
const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);
const NOOP_EXPANDED = () => undefined;

export interface TranscriptListProps {
  messages: ChatMessage[];
  visible: boolean;
  initialising: boolean;
  transientMessages: ChatMessage[];
  streamingText: string;
  pendingCalls: PendingToolCall[];
  planSteps: PlanStep[];
  planExplanation: string | null;
  activity: ChatActivityItem[];
  phase: ChatRunPhase;
  retry?: ShownRetry | null;
  hideTrailingUsage: boolean;
  onKnowledgeLink?: KnowledgeLinkHandler;
  onPositioned?: () => void;
}

function shownActivity(phase: ChatRunPhase, activity: ChatActivityItem[], pendingCalls: PendingToolCall[]): ChatActivityItem | null {
  if (phase === 'awaiting_approval') return null;
  const last = activity.at(-1);
  if (last) return last;
  const [first] = pendingCalls;
  return first ? pendingCallActivity(first) : null;
}

const distanceToEnd = (element: HTMLElement) => element.scrollHeight - element.clientHeight - element.scrollTop;

// The height a row takes, about, from its text: the rows never drawn are
// placed by it, so the conversation's height and the keys' moves are near
// right before every row has been drawn.
function rowHeight(row: Row | undefined, expanded: ReadonlySet<string>): number {
  if (!row || row.kind !== 'message') return ESTIMATED_ROW_PX;
  const { message } = row;
  const text = userText(message.content);
  const images = message.content.filter((block) => block.type === 'image').length * 120;
  if (message.role === 'user') return Math.round(estimatedUserTextHeight(text, isLongText(text) && !expanded.has(message.id)) + USER_CHROME_PX + images);
  const error = message.error ? 40 : 0;
  return Math.round(estimatedTextHeight(`${message.id}:${text.length}`, text) + (message.usage ? FOOTER_PX : 0) + images + error);
}

// A piece of a long answer that the keys' moves keep in its place while the
// pieces above it in its row take their laid-out or formatted size: its
// row, and its offset from the row's top.
interface Anchor {
  row: HTMLElement;
  piece: HTMLElement;
  inRow: number;
}

// The first piece of `row` whose bottom is below `line` (a page coordinate).
function pieceAt(row: HTMLElement, line: number): HTMLElement | null {
  const pieces = row.getElementsByClassName('chat-markdown-piece');
  let low = 0;
  let high = pieces.length - 1;
  let found: HTMLElement | null = null;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const piece = pieces[middle] as HTMLElement;
    if (piece.getBoundingClientRect().bottom > line) {
      found = piece;
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return found;
}

// The conversation: one row per displayed message and a live row for the running
// turn, virtualised, keeping to the newest message until the user scrolls away.
// Memoised: the page renders for every change of its state, the list only when its props change.
export const TranscriptList = memo(function TranscriptList(props: TranscriptListProps) {
  const { messages, visible, initialising, transientMessages, streamingText, pendingCalls, planSteps, planExplanation, phase, onKnowledgeLink } = props;
  const displayed = useMemo(() => displayedMessages(messages, props.hideTrailingUsage), [messages, props.hideTrailingUsage]);
  const activity = shownActivity(phase, props.activity, pendingCalls);
  const statusShown = phase !== 'awaiting_approval' && (activity !== null || phase !== 'idle');
  const activeTurn = transientMessages.length > 0 || streamingText !== '' || statusShown;
  const bubbles = useMemo(() => turnBubbles(transientMessages, streamingText), [transientMessages, streamingText]);
  const rows = useTranscriptRows(displayed, bubbles, activeTurn);
  // The conversation's parsed pieces, dropped once it is no longer shown (the
  // page hidden, the list gone): the answers on the page keep their own.
  const [pieces] = useState(() => new ParsedPieces());
  useEffect(() => {
    if (!visible) pieces.clear();
  }, [visible, pieces]);
  useEffect(() => () => pieces.clear(), [pieces]);

  const scroller = useRef<HTMLDivElement>(null);
  const stick = useRef(true);
  const stickWhileHidden = useRef(true);
  const lastOffset = useRef(0);
  const positioned = useRef(false);
  const toldPositioned = useRef(false);
  const seeking = useRef<number | null>(null);
  const lastUserInput = useRef(Number.NEGATIVE_INFINITY);
  const shown = useRef(visible);
  shown.current = visible;
  const [atEnd, setAtEnd] = useState(true);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const onPositioned = useRef(props.onPositioned);
  onPositioned.current = props.onPositioned;

  // The row a selection in the transcript began in, kept in the page while the selection lasts.
  // State, so that a selection that starts after the view last moved (its
  // event comes late on a busy machine) brings its rows in at once; and a ref,
  // which the view's next move reads even before that state is drawn: a key
  // pressed right after the click must not take the caret's row away.
  const [selectionRow, setSelectionRow] = useState<number | null>(null);
  const selectionRowNow = useRef<number | null>(null);
  const keepSelectionRow = useCallback((index: number | null) => {
    selectionRowNow.current = index;
    setSelectionRow(index);
  }, []);
  // Set once the helpers below exist: the virtualiser tells of every size
  // change it wrote to the page itself, and a view that follows keeps to the end.
  const followGrowth = useRef<() => void>(() => undefined);
  const virtualizer = useVirtualizer({
    count: rows.length,
    // A row that grows (the streaming answer) changes the rows' height and the
    // rows below it: the virtualiser writes those to the page itself instead
    // of rendering the whole list again in the middle of the frame.
    directDomUpdates: true,
    onChange: () => followGrowth.current(),
    getScrollElement: () => scroller.current,
    estimateSize: useCallback((index: number) => rowHeight(rows[index], expanded), [rows, expanded]),
    // The list opens at its end: its first render draws the rows there, not those at the top.
    initialOffset: () => rows.reduce((total, row) => total + rowHeight(row, expanded) + ROW_GAP_PX, PADDING_START_PX),
    // A row that changes size entirely above the view moves the view with it;
    // one that spans the view's top changes below the piece the view shows
    // there, which keeps its place (keepAnchor), and one below moves nothing.
    rangeExtractor: useCallback((range: Range) => {
      const indices = defaultRangeExtractor(range);
      // The newest start is the ref's; the state, once drawn, has the list read it again.
      const kept = selectionRowNow.current ?? selectionRow;
      if (kept === null || kept >= range.count || indices.length === 0) return indices;
      const first = indices[0] as number;
      const last = indices.at(-1) as number;
      if (kept >= first && kept <= last) return indices;
      // Every row from the selection's start to the view: a selection over
      // any number of turns holds each of them, and copies them all.
      const from = kept < first ? kept : last + 1;
      const to = kept < first ? first - 1 : kept;
      const between = Array.from({ length: to - from + 1 }, (_, at) => from + at);
      return kept < first ? [...between, ...indices] : [...indices, ...between];
    }, [selectionRow]),
    getItemKey: useCallback((index: number) => rows[index]?.key ?? index, [rows]),
    overscan: OVERSCAN_ROWS,
    gap: ROW_GAP_PX,
    paddingStart: PADDING_START_PX,
    paddingEnd: PADDING_END_PX,
  });

  // A row that changes size entirely above the view moves the view with it;
  // one that spans the view's top changes about the piece the view shows
  // there, which keeps its place (keepAnchor below), and one below moves nothing.
  virtualizer.shouldAdjustScrollPositionOnItemSizeChange = (item, _delta, instance) => item.end <= (instance.scrollOffset ?? 0);

  const pinToEnd = useCallback((element: HTMLElement) => {
    element.scrollTop = element.scrollHeight;
    lastOffset.current = element.scrollTop;
  }, []);
  const scrollToEnd = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    pinToEnd(element);
    // A page shown again may already sit at its end, so no scroll event would tell
    // the virtualiser where the view is: the rows of the top would stay drawn.
    element.dispatchEvent(new Event('scroll'));
  }, [pinToEnd]);
  const markPositioned = useCallback(() => {
    positioned.current = true;
    stick.current = true;
    setAtEnd(true);
    if (!toldPositioned.current) {
      toldPositioned.current = true;
      onPositioned.current?.();
    }
  }, []);
  // Scrolls to the end on every frame until the end held for two frames: rows
  // measured on the way move it.
  const seekEnd = useCallback(() => {
    if (seeking.current !== null) cancelAnimationFrame(seeking.current);
    let settled = 0;
    const frame = () => {
      const element = scroller.current;
      if (!element) return;
      if (element.clientHeight > 0) {
        scrollToEnd();
        settled = distanceToEnd(element) <= 2 ? settled + 1 : 0;
        lastOffset.current = element.scrollTop;
        if (settled >= 2) {
          seeking.current = null;
          markPositioned();
          return;
        }
      }
      seeking.current = requestAnimationFrame(frame);
    };
    seeking.current = requestAnimationFrame(frame);
  }, [markPositioned, scrollToEnd]);
  useEffect(() => () => {
    if (seeking.current !== null) cancelAnimationFrame(seeking.current);
  }, []);

  // First positioning, and seeking the end again when the page comes back.
  const hasRows = rows.length > 0;
  useEffect(() => {
    if (!visible) {
      stickWhileHidden.current = stick.current;
      if (seeking.current !== null) cancelAnimationFrame(seeking.current);
      seeking.current = null;
      return;
    }
    if (!positioned.current) {
      // An empty conversation is positioned as soon as it has loaded.
      if (!hasRows) {
        if (!initialising) markPositioned();
      } else {
        seekEnd();
      }
    } else if (stickWhileHidden.current) {
      seekEnd();
    }
  }, [visible, initialising, hasRows, markPositioned, seekEnd]);

  // Where the view is now. Only a move the user made (input just before it)
  // decides whether the view follows the end: the layout moves it too, when
  // the view changes size, and WebKitGTK may even put back an older position
  // afterwards. The last reading is clamped to today's end first, so a view
  // that grew and pulled the offset back with it counts as no move at all.
  const readUserMove = useCallback((element: HTMLElement) => {
    const max = Math.max(0, element.scrollHeight - element.clientHeight);
    const offset = element.scrollTop;
    const moved = Math.abs(offset - Math.min(lastOffset.current, max)) > 0.5;
    if (moved && performance.now() - lastUserInput.current < USER_SCROLL_MS) stick.current = max - offset <= STICK_PX;
    lastOffset.current = offset;
    return { max, offset };
  }, []);
  const readScroll = useCallback(() => {
    const element = scroller.current;
    if (!element || !visible || !positioned.current) return;
    const { max, offset } = readUserMove(element);
    if (stick.current && max - offset > STICK_PX) {
      pinToEnd(element);
      setAtEnd(true);
      return;
    }
    setAtEnd(max - offset <= STICK_PX);
    takeAnchor();
  }, [visible, pinToEnd, readUserMove]);
  const userInput = useCallback(() => {
    lastUserInput.current = performance.now();
  }, []);

  // The piece at the view's top, kept in its place while the pieces above it
  // in its row take their size (the browsers' scroll anchoring, which WebKit
  // does not do): a view that does not follow the end shows what it showed.
  const anchor = useRef<Anchor | null>(null);
  function takeAnchor(): void {
    const element = scroller.current;
    anchor.current = null;
    if (!element || stick.current || seeking.current !== null) return;
    const line = element.getBoundingClientRect().top + 1;
    for (const row of element.getElementsByClassName('chat-row')) {
      const rect = row.getBoundingClientRect();
      if (rect.top > line || rect.bottom <= line) continue;
      const piece = pieceAt(row as HTMLElement, line);
      if (piece) anchor.current = { row: row as HTMLElement, piece, inRow: piece.getBoundingClientRect().top - rect.top };
      return;
    }
  }
  const keepAnchor = useRef(() => undefined as void);
  keepAnchor.current = () => {
    const element = scroller.current;
    const kept = anchor.current;
    if (!element || !kept || stick.current || !visible) return;
    if (!kept.piece.isConnected || !kept.row.isConnected) {
      anchor.current = null;
      return;
    }
    const inRow = kept.piece.getBoundingClientRect().top - kept.row.getBoundingClientRect().top;
    const moved = inRow - kept.inRow;
    if (Math.abs(moved) < 0.5) return;
    kept.inRow = inRow;
    element.scrollTop += moved;
    lastOffset.current = element.scrollTop;
  };
  const [rowObserver] = useState(() => (typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => keepAnchor.current())));
  useEffect(() => () => rowObserver?.disconnect(), [rowObserver]);
  const measureRow = useCallback((node: HTMLElement | null) => {
    virtualizer.measureElement(node);
    if (!node || !rowObserver) return undefined;
    rowObserver.observe(node);
    return () => {
      rowObserver.unobserve(node);
      virtualizer.measureElement(null);
    };
  }, [virtualizer, rowObserver]);

  // The keys that move the view, where the view has the keyboard (a click
  // into the transcript gives it to the scroller, which keeps it when the row
  // clicked leaves the page) or nothing has: Home and End to the start and
  // the end, seeking them until the rows measured on the way hold still;
  // Page Up and Page Down a view less a few lines. Moves are at once, so the
  // view never passes the pieces between.
  const seekStart = () => {
    const element = scroller.current;
    if (!element) return;
    if (seeking.current !== null) cancelAnimationFrame(seeking.current);
    stick.current = false;
    anchor.current = null;
    let settled = 0;
    const frame = () => {
      element.scrollTop = 0;
      lastOffset.current = 0;
      settled = element.scrollTop <= 0.5 ? settled + 1 : 0;
      if (settled >= 2) {
        seeking.current = null;
        setAtEnd(distanceToEnd(element) <= STICK_PX);
        takeAnchor();
        return;
      }
      seeking.current = requestAnimationFrame(frame);
    };
    element.scrollTop = 0;
    lastOffset.current = 0;
    seeking.current = requestAnimationFrame(frame);
  };
  const pageBy = (direction: number) => {
    const element = scroller.current;
    if (!element) return;
    if (seeking.current !== null) cancelAnimationFrame(seeking.current);
    seeking.current = null;
    userInput();
    element.scrollTop += direction * Math.max(40, element.clientHeight - PAGE_OVERLAP_PX);
  };
  const keyActions = useRef<Record<string, () => void>>({});
  keyActions.current = {
    Home: seekStart,
    End: () => {
      stick.current = true;
      setAtEnd(true);
      seekEnd();
    },
    PageDown: () => pageBy(1),
    PageUp: () => pageBy(-1),
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!SCROLL_KEYS.has(event.key) || isTextField(event.target)) return;
      userInput();
      const element = scroller.current;
      const action = keyActions.current[event.key];
      if (!element || !action || !shown.current || !positioned.current || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      const { target } = event;
      if (target !== document.body && target !== document.documentElement && !(target instanceof Node && element.contains(target))) return;
      event.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [userInput]);

  // The row a selection in the transcript starts in (a click's caret too)
  // stays in the page, with every row between it and the view, while the
  // selection lasts: a selection from one answer to another holds both and
  // all between.
  // The press that starts a selection is known at once, before its
  // selectionchange event, which the browser sends after input it has queued.
  useEffect(() => {
    const rowOf = (node: Node | null | undefined) =>
      Number((node instanceof Element ? node : node?.parentElement)?.closest<HTMLElement>('.chat-row')?.dataset.index);
    const onSelection = () => {
      const element = scroller.current;
      const node = document.getSelection()?.anchorNode ?? null;
      if (!element || !node || !element.contains(node)) {
        keepSelectionRow(null);
        return;
      }
      const index = rowOf(node);
      if (Number.isInteger(index)) keepSelectionRow(index);
    };
    // A shift press extends the selection from where it began.
    const onPress = (event: PointerEvent) => {
      if (event.shiftKey || event.button !== 0) return;
      const index = rowOf(event.target as Node | null);
      if (Number.isInteger(index)) keepSelectionRow(index);
    };
    const element = scroller.current;
    document.addEventListener('selectionchange', onSelection);
    element?.addEventListener('pointerdown', onPress);
    return () => {
      document.removeEventListener('selectionchange', onSelection);
      element?.removeEventListener('pointerdown', onPress);
    };
  }, [keepSelectionRow]);

  // The view itself changing size (the composer growing or shrinking below
  // it) moves no scroll position the user chose: a view that follows is taken
  // back to the end at once, before a scroll event could be read as the
  // user's, and one that does not learns whether the end is still in sight.
  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => {
      const rowsElement = element.firstElementChild;
      if (rowsElement) setColumnWidth(rowsElement.clientWidth, rowsElement);
      if (!shown.current || !positioned.current || element.clientHeight === 0) return;
      if (stick.current) scrollToEnd();
      else setAtEnd(distanceToEnd(element) <= STICK_PX);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [scrollToEnd]);

  // A row measured between the user's scroll and its scroll event (a piece
  // formatted in an animation frame) reads that scroll first: a Page Up
  // pressed right after End is not taken back to the end.
  followGrowth.current = () => {
    const element = scroller.current;
    if (!element || !visible || !positioned.current) return;
    readUserMove(element);
    if (stick.current && distanceToEnd(element) > 1) pinToEnd(element);
  };

  // Following the newest content while stuck to the end.
  const activityKey = activity ? `${activity.id}:${activity.status}:${activity.actionLabel}` : '';
  const totalSize = virtualizer.getTotalSize();
  // The virtualiser may draw the rows a scroll brought into view before the
  // scroll event reaches readScroll: reading the position first keeps that
  // scroll from being taken back.
  useLayoutEffect(() => {
    readScroll();
    if (visible && positioned.current && stick.current) scrollToEnd();
  }, [visible, rows, planSteps, planExplanation, activityKey, streamingText, totalSize, scrollToEnd, readScroll]);

  // A message the user just sent: back to the end, following again.
  const last = displayed.at(-1);
  const lastUserId = useRef<string | null>(null);
  useLayoutEffect(() => {
    const id = last?.role === 'user' ? last.id : null;
    if (id && id !== lastUserId.current && positioned.current) {
      stick.current = true;
      scrollToEnd();
      setAtEnd(true);
    }
    lastUserId.current = id ?? lastUserId.current;
  }, [last, scrollToEnd]);

  const onExpandedChange = useCallback((id: string, open: boolean) => {
    setExpanded((previous) => {
      const next = new Set(previous);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    });
  }, []);
  const jump = () => {
    stick.current = true;
    scrollToEnd();
    setAtEnd(true);
  };

  return (
    <ConversationPieces.Provider value={pieces}>
      <div className="chat-transcript">
        <div className="chat-transcript-scroller" ref={scroller} tabIndex={-1} onScroll={readScroll} onWheel={userInput} onTouchMove={userInput}
          onPointerDown={userInput}>
          <div className="chat-transcript-rows" ref={virtualizer.containerRef}>
            {virtualizer.getVirtualItems().map((item) => {
              const row = rows[item.index];
              if (!row) return null;
              return (
                <div key={item.key} className="chat-row" data-index={item.index} data-key={row.key} ref={measureRow}>
                  {row.kind === 'message' && !row.bubbleKey ? (
                    <ChatMessageBubble message={row.message} expanded={expanded.has(row.message.id)} onExpandedChange={onExpandedChange}
                      onKnowledgeLink={onKnowledgeLink} />
                  ) : (
                    // The running turn, and the answer that took its place: both
                    // render their bubbles in one keyed list here, so the answer
                    // keeps the nodes of the bubble it replaces.
                    <div className="chat-active-turn">
                      {(row.kind === 'message' ? [row.message] : bubbles).map((message) => {
                        const key = row.kind === 'message' ? row.bubbleKey : message.id;
                        const streaming = row.kind === 'active-turn' && streamingText !== '' && message === bubbles.at(-1);
                        return (
                          <ChatMessageBubble key={key} message={message} streaming={streaming} expanded={false} onExpandedChange={NOOP_EXPANDED}
                            onKnowledgeLink={onKnowledgeLink} />
                        );
                      })}
                      {row.kind === 'active-turn' && statusShown && <StatusLine activity={activity} phase={phase} retry={props.retry ?? null} steps={planSteps} explanation={planExplanation} />}
                    </div>
                  )}
                </div>
              );
            })}
          </div>
        </div>
        {!atEnd && !initialising && (
          <button type="button" className="chat-jump" onClick={jump}>
            <span aria-hidden="true">↓</span> {t('chat.jumpToLatest')}
          </button>
        )}
      </div>
    </ConversationPieces.Provider>
  );
});
