import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import type { TotalRecallEpisode, TotalRecallLearningDetail } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { Modal } from '../../../shell/Modal';
import { AgentRunTimeline } from '../detail/AgentRunTimeline';
import { appliedGroups, candidateBadge, candidateDescription, candidateTitle } from './candidates';
import { maskingNote, updatedEpisodeId, type EpisodeUpdate } from './episodes';
import { ScreenStack } from './ScreenStack';

const credits = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 2 });

export interface EpisodeRetry {
  running: boolean;
  onRun: () => void;
}

// What learning made of one episode. Reloads quietly on every update of the episode.
export function EpisodeDetailDialog({
  episode,
  retry,
  onDetail,
  onUpdates,
  onSlideshow,
  onClose,
}: {
  episode: TotalRecallEpisode;
  // Offered by openers that can run learning (the home page).
  retry?: EpisodeRetry;
  onDetail: (detail: TotalRecallLearningDetail) => void;
  onUpdates: (listener: (update: EpisodeUpdate) => void) => () => void;
  onSlideshow: (start: number) => void;
  onClose: () => void;
}) {
  const [detail, setDetail] = useState<TotalRecallLearningDetail | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const onDetailRef = useRef(onDetail);
  onDetailRef.current = onDetail;

  useEffect(() => {
    // Only the newest load is shown: a quiet reload may overtake the first.
    let latest = 0;
    let closed = false;
    const load = (quiet: boolean) => {
      const mine = ++latest;
      if (!quiet) setLoading(true);
      invoke('get_total_recall_episode_learning_detail', { episodeId: episode.id }).then(
        (loaded) => {
          if (closed || mine !== latest) return;
          setDetail(loaded);
          setError(null);
          setLoading(false);
          onDetailRef.current(loaded);
        },
        (failure: unknown) => {
          if (closed || mine !== latest) return;
          console.error('[TotalRecall] learning detail not loaded:', failure);
          setError(typeof failure === 'string' ? failure : t('home.totalRecall.learningDetailsFailed'));
          setLoading(false);
        },
      );
    };
    load(false);
    const stop = onUpdates((update) => {
      if (updatedEpisodeId(update) === episode.id) load(true);
    });
    return () => {
      closed = true;
      stop();
    };
  }, [episode.id, onUpdates]);

  const groups = appliedGroups(detail?.candidates ?? []);
  const usageCredits = detail?.usage?.credits;
  const meta = [
    detail?.model ? t('home.totalRecall.modelLabel', { model: detail.model }) : null,
    usageCredits != null ? t('home.totalRecall.creditsUsed', { credits: credits.format(usageCredits) }) : null,
    detail?.duration_ms != null ? t('home.totalRecall.durationLabel', { duration: `${(detail.duration_ms / 1000).toFixed(1)}s` }) : null,
  ].filter((part): part is string => part !== null);

  return (
    <Modal title={t('home.totalRecall.details')} onClose={onClose} className="recall-detail-dialog">
      {error && <p className="modal-error" role="alert">{error}</p>}
      <p className="recall-detail-summary">
        {loading ? t('home.totalRecall.learningLoading') : detail?.summary?.trim() || t('home.totalRecall.noSummary')}
      </p>
      {detail?.failure_reason && <p className="recall-detail-failure">{detail.failure_reason}</p>}
      {detail && maskingNote(detail) && <p className="recall-detail-note">{maskingNote(detail)}</p>}
      <ScreenStack episode={episode} onOpen={() => onSlideshow(0)} />
      <section className="recall-remembered">
        <h3>{t('home.totalRecall.rememberedThisRound')}</h3>
        {groups.length === 0 ? (
          <p className="recall-detail-empty">{t('home.totalRecall.noMemoryWritten')}</p>
        ) : (
          groups.map((group) => (
            <div key={group.title} className="recall-candidate-group">
              <h4>{t(group.title)}</h4>
              {group.candidates.map((candidate, index) => {
                const description = candidateDescription(candidate);
                return (
                  <div key={index} className="recall-candidate">
                    <div className="recall-candidate-head">
                      <span className="recall-candidate-title">{candidateTitle(candidate)}</span>
                      <span className="recall-candidate-badge">{candidateBadge(candidate.status)}</span>
                    </div>
                    {description && <p>{description}</p>}
                  </div>
                );
              })}
            </div>
          ))
        )}
      </section>
      {meta.length > 0 && (
        <div className="recall-detail-meta">
          {meta.map((part) => (
            <span key={part}>{part}</span>
          ))}
          {retry && (
            <button type="button" className="button-secondary" disabled={retry.running} onClick={retry.onRun}>
              {retry.running ? t('home.totalRecall.learning') : t('home.totalRecall.retryLearning')}
            </button>
          )}
        </div>
      )}
      {detail?.agent_run_id && <AgentRunTimeline runId={detail.agent_run_id} />}
    </Modal>
  );
}
