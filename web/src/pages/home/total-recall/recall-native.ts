import { invoke, subscribeWhileOpen, type EventName } from '../../../bridge/bridge';
import type { TotalRecallLearningDetail } from '../../../bridge/native.generated';
import type { EpisodeUpdate } from './episodes';

// The episode update event and the learning run, which the generated native
// tables of this build do not list yet, typed in one place.

const EPISODE_UPDATED = 'total-recall-episode-updated' as EventName;
const RUN_LEARNING = 'run_total_recall_episode_learning' as Parameters<typeof invoke>[0];

export function subscribeEpisodeUpdates(deliver: (update: EpisodeUpdate) => void, closed: () => boolean): () => void {
  return subscribeWhileOpen(EPISODE_UPDATED, (payload) => deliver(payload as unknown as EpisodeUpdate), closed);
}

export function runEpisodeLearning(episodeId: string, retry: boolean): Promise<TotalRecallLearningDetail> {
  const run = invoke as unknown as (command: typeof RUN_LEARNING, args: object) => Promise<TotalRecallLearningDetail>;
  return run(RUN_LEARNING, { episodeId, retry });
}
