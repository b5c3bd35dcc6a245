#pragma once
// Learning one stored episode by hand: the episode is closed as
// "manual_learning", marked "learning", learned, and given the run's
// status, each change announced with a snapshot of the episode.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "total_recall_learning_run/learning_run.h"

namespace orvane::total_recall::learning_run {

inline constexpr std::string_view kEpisodeNotFound = "未找到这段全面回忆";

boost::asio::awaitable<Result<learning::TotalRecallLearningDetail>> run_total_recall_episode_learning(
    const LearningRunServices& services, std::string episode_id, bool retry);

// Re-reads the episode and announces it to the page; nothing when it is gone
// or cannot be read. Blocking.
void announce_episode(const LearningRunServices& services, const std::filesystem::path& config_dir,
                      std::string_view episode_id);

// At start-up no run is under way: an episode still "learning" was left so by
// a process that ended during its run, and becomes "failed" like that run.
// Call once, before anything can start a run. Blocking.
Result<std::size_t> fail_episodes_left_learning(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall::learning_run
