#include "total_recall_learning_run/auto_learning.h"

#include <chrono>

#include <fmt/format.h>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/learning/learning_store.h"
#include "total_recall_learning_run/episode_learning.h"

namespace orvane::total_recall::learning_run {

namespace auto_learning {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::total_recall::auto_learning";
constexpr std::chrono::seconds kCheckPeriod{10};

std::int64_t unix_ms(const core::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_utc().time_since_epoch()).count();
}

// "12.3s" or "850ms".
std::string elapsed_text(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms < 1000 ? fmt::format("{}ms", ms) : fmt::format("{:.1f}s", static_cast<double>(ms) / 1000.0);
}

// What the worker does with one closed segment before any learning: the
// configuration folder, or why the segment is skipped (already logged).
struct Preflight {
  std::optional<std::filesystem::path> dir;
};

Preflight check_segment(const LearningRunServices& services, const QueuedLearningSegment& queued) {
  const std::string& id = queued.segment.id;
  auto dir = services.config_dir();
  if (!dir) {
    log::warn(kLogTarget, "[TotalRecall][AutoLearning] segment {} skipped: cannot resolve config dir: {}", id,
              dir.error());
    return {};
  }
  // A stored run, whatever its status, keeps a segment from being learned twice.
  if (const auto status = learning::stored_learning_run_status(*dir, id)) {
    (void)update_episode_status(*dir, id, *status, std::nullopt, std::nullopt);
    announce_episode(services, *dir, id);
    log::debug(kLogTarget, "[TotalRecall][AutoLearning] segment {} skipped: existing run status={}", id, *status);
    return {};
  }
  if (auto closed = close_episode(*dir, id, queued.reason); !closed)
    log::warn(kLogTarget, "[TotalRecall][AutoLearning] segment {} close episode failed: {}", id, closed.error());
  (void)update_episode_status(*dir, id, "learning", std::nullopt, std::nullopt);
  announce_episode(services, *dir, id);
  return {*dir};
}

boost::asio::awaitable<void> learn_segment(const LearningRunServices& services, const QueuedLearningSegment& queued,
                                           const std::function<bool()>& switched_on) {
  const std::string& id = queued.segment.id;
  if (!switched_on()) {
    log::debug(kLogTarget, "[TotalRecall][AutoLearning] segment {} skipped: total_recall disabled", id);
    co_return;
  }
  auto check = [&services, &queued] { return check_segment(services, queued); };
  const Preflight preflight = co_await core::runtime::spawn_blocking(std::move(check));
  if (!preflight.dir) co_return;
  const std::filesystem::path dir = *preflight.dir;
  const auto started = std::chrono::steady_clock::now();
  learning::ReadEpisodeArgs request{id, queued.segment.start_ms, queued.segment.last_ms, queued.segment.event_ids};
  auto detail = co_await run_total_recall_direct_learning(services, std::move(request), false);
  auto record = [&services, &dir, &id, &detail] {
    // A run cancelled by a clear leaves the cleared store alone.
    if (!detail && detail.error() == learning::kLearningCancelled) return;
    if (detail) {
      (void)update_episode_status(dir, id, detail->status, detail->run_id, detail->summary_uri);
    } else {
      (void)update_episode_status(dir, id, "failed", std::nullopt, std::nullopt);
    }
    announce_episode(services, dir, id);
  };
  co_await core::runtime::spawn_blocking(std::move(record));
  if (!detail) {
    log::warn(kLogTarget, "[TotalRecall][AutoLearning] segment {} failed ({}): {}", id, queued.reason,
              detail.error());
  } else {
    log::info(kLogTarget, "[TotalRecall][AutoLearning] segment {} learned ({}) status={} duration={}", id,
              queued.reason, detail->status, elapsed_text(std::chrono::steady_clock::now() - started));
  }
}

}  // namespace auto_learning

using namespace auto_learning;

boost::asio::awaitable<void> run_total_recall_auto_learning(LearningSegmentState& segments, const core::Clock& clock) {
  while (true) {
    co_await core::runtime::sleep(kCheckPeriod);
    if (auto due = segments.take_due(unix_ms(clock))) segments.enqueue(std::move(due->segment), std::move(due->reason));
  }
}

boost::asio::awaitable<void> auto_learning_worker(const LearningRunServices& services, LearningSegmentState& segments,
                                                  std::function<bool()> switched_on) {
  while (auto queued = segments.take_for_worker()) {
    co_await learn_segment(services, *queued, switched_on);
    segments.finish(queued->segment.id);
  }
}

Result<std::vector<PendingLearningSegment>> close_episodes_left_open(const std::filesystem::path& config_dir) {
  auto episodes = load_archived_episodes(config_dir);
  if (!episodes) return fail(episodes.error());
  std::vector<PendingLearningSegment> segments;
  for (StoredEpisode& episode : *episodes) {
    if (episode.status != kEpisodeOpen) continue;
    if (auto closed = close_episode(config_dir, episode.id, kRestartCloseReason); !closed) return fail(closed.error());
    segments.push_back({std::move(episode.activity_key), std::move(episode.id), std::move(episode.event_ids),
                        episode.start_ms, episode.end_ms});
  }
  return segments;
}

}  // namespace orvane::total_recall::learning_run
