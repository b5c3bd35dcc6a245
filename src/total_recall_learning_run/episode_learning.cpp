#include "total_recall_learning_run/episode_learning.h"

#include "core/runtime/blocking.h"
#include "json/read_write.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/episodes/episode_operations.h"

namespace orvane::total_recall::learning_run {

void announce_episode(const LearningRunServices& services, const std::filesystem::path& config_dir,
                      std::string_view episode_id) {
  auto episode = load_episode_with_events(config_dir, episode_id);
  if (!episode || !*episode || !services.emit) return;
  services.emit("total-recall-episode-updated", json::write_compact(episode_snapshot_update(std::move(**episode))));
}

boost::asio::awaitable<Result<learning::TotalRecallLearningDetail>> run_total_recall_episode_learning(
    const LearningRunServices& services, std::string episode_id, bool retry) {
  // The configuration folder and the episode as stored; the episode then
  // closed for manual learning and marked learning (failures there are ignored).
  auto start = [&services, &episode_id]() -> Result<std::pair<std::filesystem::path, TotalRecallEpisode>> {
    auto dir = services.config_dir();
    if (!dir) return fail(dir.error());
    auto episode = load_episode_with_events(*dir, episode_id);
    if (!episode) return fail(episode.error());
    if (!*episode) return fail(std::string(kEpisodeNotFound));
    (void)close_episode(*dir, episode_id, "manual_learning");
    (void)update_episode_status(*dir, episode_id, "learning", std::nullopt, std::nullopt);
    announce_episode(services, *dir, episode_id);
    return std::pair{*dir, std::move(**episode)};
  };
  auto started = co_await core::runtime::spawn_blocking(std::move(start));
  if (!started) co_return fail(started.error());
  const auto& [dir, episode] = *started;

  learning::ReadEpisodeArgs request{episode.id, episode.start_ms, episode.end_ms, episode.event_ids};
  auto detail = co_await run_total_recall_direct_learning(services, std::move(request), retry);
  auto record = [&services, &dir, &episode, &detail] {
    // A run cancelled by a clear leaves the cleared store alone.
    if (!detail && detail.error() == learning::kLearningCancelled) return;
    if (detail) {
      (void)update_episode_status(dir, episode.id, detail->status, detail->run_id, detail->summary_uri);
    } else {
      (void)update_episode_status(dir, episode.id, "failed", std::nullopt, std::nullopt);
    }
    announce_episode(services, dir, episode.id);
  };
  co_await core::runtime::spawn_blocking(std::move(record));
  co_return detail;
}

Result<std::size_t> fail_episodes_left_learning(const std::filesystem::path& config_dir) {
  auto episodes = load_archived_episodes(config_dir);
  if (!episodes) return fail(episodes.error());
  std::size_t failed = 0;
  for (const StoredEpisode& episode : *episodes) {
    if (episode.status != "learning") continue;
    if (auto updated = update_episode_status(config_dir, episode.id, "failed", std::nullopt, std::nullopt); !updated)
      return fail(updated.error());
    ++failed;
  }
  return failed;
}

}  // namespace orvane::total_recall::learning_run
