import { useVirtualizer } from '@tanstack/react-virtual';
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

const ESTIMATED_ROW_PX = 160;
// Rows drawn beyond the view on each side: a row may be a long answer tens of
// thousands of pixels high, which costs its boxes even when its pieces stay out.
const OVERSCAN_ROWS = 2;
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
  const [atEnd, setAtEnd] = useState(true);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const onPositioned = useRef(props.onPositioned);
  onPositioned.current = props.onPositioned;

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
    estimateSize: () => ESTIMATED_ROW_PX,
    // The list opens at its end: its first render draws the rows there, not those at the top.
    initialOffset: () => rows.length * (ESTIMATED_ROW_PX + ROW_GAP_PX),
    getItemKey: useCallback((index: number) => rows[index]?.key ?? index, [rows]),
    overscan: OVERSCAN_ROWS,
    gap: ROW_GAP_PX,
    paddingStart: PADDING_START_PX,
    paddingEnd: PADDING_END_PX,
  });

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
  const readScroll = useCallback(() => {
    const element = scroller.current;
    if (!element || !visible || !positioned.current) return;
    const max = Math.max(0, element.scrollHeight - element.clientHeight);
    const offset = element.scrollTop;
    const moved = Math.abs(offset - Math.min(lastOffset.current, max)) > 0.5;
    if (moved && performance.now() - lastUserInput.current < USER_SCROLL_MS) stick.current = max - offset <= STICK_PX;
    lastOffset.current = offset;
    if (stick.current && max - offset > STICK_PX) {
      pinToEnd(element);
      setAtEnd(true);
      return;
    }
    setAtEnd(max - offset <= STICK_PX);
  }, [visible, pinToEnd]);
  const userInput = useCallback(() => {
    lastUserInput.current = performance.now();
  }, []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (SCROLL_KEYS.has(event.key) && !isTextField(event.target)) userInput();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [userInput]);

  // The view itself changing size (the composer growing or shrinking below
  // it) moves no scroll position the user chose: a view that follows is taken
  // back to the end at once, before a scroll event could be read as the
  // user's, and one that does not learns whether the end is still in sight.
  const shown = useRef(visible);
  shown.current = visible;
  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => {
      if (!shown.current || !positioned.current || element.clientHeight === 0) return;
      if (stick.current) scrollToEnd();
      else setAtEnd(distanceToEnd(element) <= STICK_PX);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [scrollToEnd]);

  followGrowth.current = () => {
    const element = scroller.current;
    if (element && visible && positioned.current && stick.current && distanceToEnd(element) > 1) pinToEnd(element);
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
        <div className="chat-transcript-scroller" ref={scroller} onScroll={readScroll} onWheel={userInput} onTouchMove={userInput}
          onPointerDown={userInput}>
          <div className="chat-transcript-rows" ref={virtualizer.containerRef}>
            {virtualizer.getVirtualItems().map((item) => {
              const row = rows[item.index];
              if (!row) return null;
              return (
                <div key={item.key} className="chat-row" data-index={item.index} data-key={row.key} ref={virtualizer.measureElement}>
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
