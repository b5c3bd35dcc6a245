import { memo, useEffect, useRef, useState } from 'react';
import type { TotalRecallEpisode } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Icon } from '../RecordCard';
import { timeRange, type LearningPreview } from './episodes';
import { ScreenStack } from './ScreenStack';
import { useMenuOpensUp } from '../../common/use-menu-placement';

export interface EpisodeCardActions {
  previews: ReadonlyMap<string, LearningPreview | null>;
  running: ReadonlySet<string>;
  onOpen: (episode: TotalRecallEpisode) => void;
  onDelete: (episode: TotalRecallEpisode) => void;
  onRetry: (episode: TotalRecallEpisode) => void;
  onSlideshow: (episode: TotalRecallEpisode, start: number) => void;
}

// An episode among the dictation records: its learning preview, its evidence and its time.
export const EpisodeCard = memo(function EpisodeCard({ episode, actions, position, setSize }: { episode: TotalRecallEpisode; actions: EpisodeCardActions; position: number; setSize: number }) {
  const [menuOpen, setMenuOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);
  const opensUp = useMenuOpensUp(menu, menuOpen);
  const preview = actions.previews.get(episode.id);
  const running = actions.running.has(episode.id);

  useEffect(() => {
    if (!menuOpen) return undefined;
    const close = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [menuOpen]);

  const learning = running || preview?.tone === 'learning';
  const content =
    preview?.hasSummary && !running ? (
      <p className="history-text recall-summary">{preview.text}</p>
    ) : (
      <div className={`recall-status tone-${learning ? 'learning' : (preview?.tone ?? 'pending')}`}>
        <span className="recall-status-label">{learning ? t('home.totalRecall.learning') : (preview?.label ?? t('home.totalRecall.pending'))}</span>
        {!learning && preview?.tone === 'failed' && preview.text && <span className="recall-status-text">{preview.text}</span>}
      </div>
    );

  return (
    <article className="history-card recall-episode-card clickable-card" data-episode-id={episode.id} aria-posinset={position} aria-setsize={setSize}
      onClick={() => actions.onOpen(episode)}>
      {content}
      <ScreenStack episode={episode} onOpen={() => actions.onSlideshow(episode, 0)} />
      <footer className="history-footer">
        <span>{timeRange(episode.start_ms, episode.end_ms)}</span>
        <span>{t('home.totalRecall.title')}</span>
        <span className="history-actions" onClick={(event) => event.stopPropagation()}>
          <button type="button" aria-label={t('home.totalRecall.delete')} title={t('home.totalRecall.delete')}
            onClick={() => actions.onDelete(episode)}>
            <Icon path="M2.5 4h9M5.5 4V2.5h3V4M3.5 4l.7 7.5h5.6l.7-7.5" />
          </button>
          <div className="history-menu" ref={menu}>
            <button type="button" aria-label={t('common.more')} title={t('common.more')} aria-expanded={menuOpen}
              onClick={() => setMenuOpen((open) => !open)}>
              <Icon path="M3 7h.01M7 7h.01M11 7h.01" />
            </button>
            {menuOpen && (
              <ul className={opensUp ? 'popup-menu opens-up' : 'popup-menu'} role="menu">
                <li>
                  <button type="button" role="menuitem" disabled={running} onClick={() => {
                    setMenuOpen(false);
                    actions.onRetry(episode);
                  }}>
                    {running ? t('home.totalRecall.learning') : t('home.totalRecall.retryLearning')}
                  </button>
                </li>
                <li>
                  <button type="button" role="menuitem" onClick={() => {
                    setMenuOpen(false);
                    actions.onOpen(episode);
                  }}>
                    {t('home.totalRecall.details')}
                  </button>
                </li>
              </ul>
            )}
          </div>
        </span>
      </footer>
    </article>
  );
});
