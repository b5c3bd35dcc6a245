import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useImperativeHandle, useLayoutEffect, useRef, useState, type ReactNode, type Ref, type RefObject } from 'react';
import { t } from '../../i18n/translate';
import { RecordCard, type RecordCardActions } from './RecordCard';
import { EpisodeCard, type EpisodeCardActions } from './total-recall/EpisodeCard';
import type { TimelineRow } from './timeline';

// First guesses only: every row is measured once rendered.
const ESTIMATED_DAY_PX = 50;
const ESTIMATED_CARD_PX = 86;
// Rows rendered beyond the visible ones, so a quick scroll rarely shows a gap.
const OVERSCAN_ROWS = 8;

// Where the list starts in the scrolled content: below the hint and the statistics,
// whose height changes with the hint's form and the window's width.
function useOffsetInScroller(list: RefObject<HTMLDivElement | null>, scroller: RefObject<HTMLDivElement | null>): number {
  const [offset, setOffset] = useState(0);
  useLayoutEffect(() => {
    const element = list.current;
    const container = scroller.current;
    if (!element || !container) return undefined;
    const measure = () =>
      setOffset(Math.round(element.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop));
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    for (let above = element.previousElementSibling; above; above = above.previousElementSibling) observer.observe(above);
    return () => observer.disconnect();
  }, [list, scroller]);
  return offset;
}

export interface HistoryListHandle {
  scrollToTop: () => void;
}

interface HistoryListProps {
  ref: Ref<HistoryListHandle>;
  rows: TimelineRow[];
  scroller: RefObject<HTMLDivElement | null>;
  actions: RecordCardActions;
  episodeActions: EpisodeCardActions;
  // The tools of the first day's header.
  headerTools: ReactNode;
  // How many records are paged in, and whether more wait.
  paged: number;
  more: boolean;
}

// Only the rows near the visible part of the page are in the document, so a history
// scrolled through to its thousandth record stays as light as its first page. As a
// feed, each card tells assistive technology where it stands among the paged records.
export function HistoryList({ ref, rows, scroller, actions, episodeActions, headerTools, paged, more }: HistoryListProps) {
  const list = useRef<HTMLDivElement>(null);
  const scrollMargin = useOffsetInScroller(list, scroller);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: useCallback((index: number) => (rows[index]?.kind === 'day' ? ESTIMATED_DAY_PX : ESTIMATED_CARD_PX), [rows]),
    getItemKey: useCallback((index: number) => rows[index]?.key ?? index, [rows]),
    overscan: OVERSCAN_ROWS,
    scrollMargin,
  });
  // Through the list's own scrolling: rows measured on the way would otherwise
  // correct the position and cut a smooth scroll short.
  useImperativeHandle(ref, () => ({ scrollToTop: () => virtualizer.scrollToOffset(0, { behavior: 'smooth' }) }), [virtualizer]);

  return (
    <>
      <div className="history-list" role="feed" ref={list} style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          if (!row) return null;
          return (
            <div key={item.key} className="history-row" data-index={item.index} ref={virtualizer.measureElement}
              style={{ top: item.start - scrollMargin }}>
              {row.kind === 'day' ? (
                <header className="history-day-header">
                  <h2 className="history-day-label">{row.label}</h2>
                  {row.first && headerTools}
                </header>
              ) : row.kind === 'record' ? (
                <RecordCard record={row.record} actions={actions} position={row.position} setSize={paged} />
              ) : (
                <EpisodeCard episode={row.episode} actions={episodeActions} position={row.position} setSize={paged} />
              )}
            </div>
          );
        })}
      </div>
      <p className="history-end">{more ? t('transcription.history.loadMore') : '···'}</p>
    </>
  );
}
