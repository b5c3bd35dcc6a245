import type { EventPayload } from '../../../bridge/bridge';
import type { TotalRecallEpisode, TotalRecallLearningDetail } from '../../../bridge/native.generated';
import { t, type TranslationKey } from '../../../i18n/translate';

export const EPISODE_LIST_LIMIT = 500;

// The two forms of "total-recall-episode-updated": a whole episode after
// learning changed it, or the capture's new event with the episode's fields.
export type EpisodeUpdate = EventPayload<'total-recall-episode-updated'>;

export const updatedEpisodeId = (update: EpisodeUpdate) => (update.kind === 'snapshot' ? update.episode.id : update.episode_id);

export const newestFirst = (episodes: TotalRecallEpisode[]) => [...episodes].sort((a, b) => b.end_ms - a.end_ms);

export function mergeEpisodeUpdate(episodes: TotalRecallEpisode[], update: EpisodeUpdate): TotalRecallEpisode[] {
  if (update.kind === 'snapshot') {
    const known = episodes.some((episode) => episode.id === update.episode.id);
    return newestFirst(known ? episodes.map((episode) => (episode.id === update.episode.id ? update.episode : episode)) : [...episodes, update.episode]);
  }
  const { closed_episode: closed, event, episode_id: id, kind: _kind, ...fields } = update;
  const merged = episodes.map((episode) => {
    let next = episode;
    if (closed && episode.id === closed.id) {
      next = { ...next, status: closed.status, closed_reason: closed.closed_reason, end_ms: closed.end_ms };
    }
    if (episode.id === id) {
      const events = next.events.some((known) => known.id === event.id) ? next.events : [...next.events, event];
      next = { ...next, ...fields, events };
    }
    return next;
  });
  if (!episodes.some((episode) => episode.id === id)) merged.push({ id, ...fields, events: [event] });
  return newestFirst(merged);
}

// The line a completed learning leaves on its summary step: what was masked,
// or that the summary held nothing but secret values.
export const maskingNote = (detail: TotalRecallLearningDetail) =>
  detail.steps?.find((step) => step.tool === 'write_learning_artifacts' && step.status === 'completed')?.detail?.trim() || null;

export type PreviewTone = 'learning' | 'failed' | 'learned' | 'pending';

export interface LearningPreview {
  tone: PreviewTone;
  label: string;
  text: string;
  hasSummary: boolean;
}

const STATUS_TEXTS: Record<string, TranslationKey> = {
  completed: 'home.totalRecall.learningStatus.completed',
  learning: 'home.totalRecall.learningStatus.learning',
  manual_requested: 'home.totalRecall.learningStatus.manualRequested',
  failed: 'home.totalRecall.learningStatus.failed',
  not_started: 'home.totalRecall.learningStatus.notStarted',
};

export function learningStatusText(status: string): string {
  const key = STATUS_TEXTS[status];
  if (key) return t(key);
  return status === '' ? t('home.totalRecall.learningStatus.unknown') : status;
}

export function learningPreview(detail: TotalRecallLearningDetail): LearningPreview {
  const label = detail.status_label.trim() || learningStatusText(detail.status);
  const summary = detail.summary?.trim() ?? '';
  const preview = (tone: PreviewTone, text: string, hasSummary = false) => ({ tone, label, text, hasSummary });
  if (detail.status === 'learning' || detail.status === 'manual_requested') return preview('learning', t('home.totalRecall.learningCard.learningText'));
  if (detail.status === 'failed') return preview('failed', detail.failure_reason?.trim() || t('home.totalRecall.learningCard.failedText'));
  if (summary !== '') return preview('learned', detail.summary as string, true);
  if (detail.status === 'completed') return preview('learned', t('home.totalRecall.learningCard.completedNoSummary'));
  return preview('pending', t('home.totalRecall.learningCard.notStartedText'));
}

const clock = (ms: number) => {
  const date = new Date(ms);
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
};

// "09:05-09:40", or one time when both ends fall in the same minute.
export function timeRange(startMs: number, endMs: number): string {
  const start = clock(startMs);
  const end = clock(endMs);
  return start === end ? start : `${start}-${end}`;
}
