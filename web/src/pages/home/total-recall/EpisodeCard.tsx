import { memo, useState } from 'react';
import type { TotalRecallEpisode } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Icon, ICON_PATHS } from '../../../shell/LineIcon';
import { timeRange, type LearningPreview } from './episodes';
import { ScreenStack } from './ScreenStack';
import { CardMenu } from '../CardMenu';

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
  const preview = actions.previews.get(episode.id);
  const running = actions.running.has(episode.id);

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
            <Icon path={ICON_PATHS.trash} />
          </button>
          <CardMenu open={menuOpen} setOpen={setMenuOpen} items={[
            {
              label: running ? t('home.totalRecall.learning') : t('home.totalRecall.retryLearning'),
              disabled: running,
              onChoose: () => actions.onRetry(episode),
            },
            { label: t('home.totalRecall.details'), onChoose: () => actions.onOpen(episode) },
          ]} />
        </span>
      </footer>
    </article>
  );
});
