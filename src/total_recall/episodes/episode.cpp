#include "total_recall/episodes/episode.h"

namespace orvane::total_recall {

ClosedEpisode closed_episode_of(const StoredEpisode& episode) {
  return {episode.id, episode.status, episode.closed_reason, episode.end_ms};
}

EpisodeUpdatePayload episode_snapshot_update(TotalRecallEpisode episode) {
  return EpisodeSnapshotUpdate{std::move(episode)};
}

EpisodeUpdatePayload episode_event_payload(EpisodeEventUpdate update) {
  StoredEpisode& episode = update.episode;
  return EpisodeEventPayload{std::move(episode.id),
          std::move(episode.activity_key),
          std::move(episode.app),
          episode.start_ms,
          episode.end_ms,
          std::move(episode.event_ids),
          std::move(episode.status),
          std::move(episode.closed_reason),
          std::move(episode.run_id),
          std::move(episode.summary_uri),
          std::move(update.event),
          std::move(update.closed_episode)};
}

}  // namespace orvane::total_recall
