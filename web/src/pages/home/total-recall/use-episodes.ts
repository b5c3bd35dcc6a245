import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, subscribeWhileOpen } from '../../../bridge/bridge';
import type { TotalRecallEpisode, TotalRecallLearningDetail } from '../../../bridge/native.generated';
import { EPISODE_LIST_LIMIT, learningPreview, mergeEpisodeUpdate, newestFirst, type EpisodeUpdate, type LearningPreview } from './episodes';

// A failed fetch is cached as null: the card shows "待学习" until a snapshot drops it.
export type PreviewCache = ReadonlyMap<string, LearningPreview | null>;

export interface EpisodeList {
  episodes: TotalRecallEpisode[];
  previews: PreviewCache;
  running: ReadonlySet<string>;
  fetchPreviews: (episodeIds: string[]) => void;
  storeDetail: (episodeId: string, detail: TotalRecallLearningDetail) => void;
  runLearning: (episodeId: string) => void;
  removeEpisode: (episodeId: string) => void;
  // Listeners of one episode's updates (the open detail dialog).
  onUpdate: (listener: (update: EpisodeUpdate) => void) => () => void;
}

const without = <K, V>(map: ReadonlyMap<K, V>, key: K) => {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
};

// The Total Recall episodes of the history, with their learning previews.
export function useEpisodes(onNew: () => void): EpisodeList {
  const [episodes, setEpisodes] = useState<TotalRecallEpisode[]>([]);
  const [previews, setPreviews] = useState<PreviewCache>(new Map());
  const [running, setRunning] = useState<ReadonlySet<string>>(new Set());
  const previewsRef = useRef(previews);
  previewsRef.current = previews;
  const inFlight = useRef(new Set<string>());
  const runningRef = useRef(new Set<string>());
  const listeners = useRef(new Set<(update: EpisodeUpdate) => void>());
  const onNewRef = useRef(onNew);
  onNewRef.current = onNew;

  const load = useCallback(async () => {
    try {
      setEpisodes(newestFirst(await invoke('list_total_recall_episodes', { limit: EPISODE_LIST_LIMIT })));
    } catch (error) {
      console.error('[TotalRecall] episodes not loaded:', error);
    }
  }, []);

  useEffect(() => {
    void load();
    const reload = () => void load();
    window.addEventListener('total-recall-cleared', reload);
    let closed = false;
    const unsubscribe = subscribeWhileOpen(
      'total-recall-episode-updated',
      (update) => {
        setEpisodes((list) => mergeEpisodeUpdate(list, update));
        if (update.kind === 'snapshot') setPreviews((cache) => without(cache, update.episode.id));
        onNewRef.current();
        for (const listener of listeners.current) listener(update);
      },
      () => closed,
    );
    return () => {
      closed = true;
      unsubscribe();
      window.removeEventListener('total-recall-cleared', reload);
    };
  }, [load]);

  const storeDetail = useCallback((episodeId: string, detail: TotalRecallLearningDetail) => {
    setPreviews((cache) => new Map(cache).set(episodeId, learningPreview(detail)));
  }, []);

  const fetchPreviews = useCallback(
    (episodeIds: string[]) => {
      for (const id of episodeIds) {
        if (previewsRef.current.has(id) || inFlight.current.has(id)) continue;
        inFlight.current.add(id);
        invoke('get_total_recall_episode_learning_detail', { episodeId: id })
          .then(
            (detail) => storeDetail(id, detail),
            (error: unknown) => {
              console.error('[TotalRecall] learning detail not loaded:', error);
              setPreviews((cache) => new Map(cache).set(id, null));
            },
          )
          .finally(() => inFlight.current.delete(id));
      }
    },
    [storeDetail],
  );

  const runLearning = useCallback(
    (episodeId: string) => {
      if (runningRef.current.has(episodeId)) return;
      const retry = previewsRef.current.get(episodeId)?.hasSummary === true;
      runningRef.current.add(episodeId);
      setRunning(new Set(runningRef.current));
      invoke('run_total_recall_episode_learning', { episodeId, retry })
        .then(
          (detail) => storeDetail(episodeId, detail),
          (error: unknown) => console.error('[TotalRecall] learning failed:', error),
        )
        .finally(() => {
          runningRef.current.delete(episodeId);
          setRunning(new Set(runningRef.current));
        });
    },
    [storeDetail],
  );

  const removeEpisode = useCallback((episodeId: string) => {
    setEpisodes((list) => list.filter((episode) => episode.id !== episodeId));
    setPreviews((cache) => without(cache, episodeId));
  }, []);

  const onUpdate = useCallback((listener: (update: EpisodeUpdate) => void) => {
    listeners.current.add(listener);
    return () => void listeners.current.delete(listener);
  }, []);

  return { episodes, previews, running, fetchPreviews, storeDetail, runLearning, removeEpisode, onUpdate };
}
