import { subscribeWhileOpen, type EventName } from '../../../bridge/bridge';
import type { EpisodeUpdate } from './episodes';

// The episode update event, which the generated native event table of this
// build does not list yet, typed in one place.
const EPISODE_UPDATED = 'total-recall-episode-updated' as EventName;

export function subscribeEpisodeUpdates(deliver: (update: EpisodeUpdate) => void, closed: () => boolean): () => void {
  return subscribeWhileOpen(EPISODE_UPDATED, (payload) => deliver(payload as unknown as EpisodeUpdate), closed);
}
