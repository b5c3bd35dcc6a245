#pragma once
// Automatic learning: a timer that closes the pending segment after 90 s of
// quiet or 10 s away from the target applications, and a worker that learns
// the closed segments one after another, moving each one's episode along.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/clock.h"
#include "total_recall/auto_learning/segment_state.h"
#include "total_recall_learning_run/learning_run.h"

namespace orvane::total_recall::learning_run {

// Never returns: every 10 s (the first check 10 s after start) the segment
// that is due is handed to the worker.
boost::asio::awaitable<void> run_total_recall_auto_learning(LearningSegmentState& segments, const core::Clock& clock);

// Learns queued segments until none is left. `switched_on` reads the Total
// Recall switch of the live configuration.
boost::asio::awaitable<void> auto_learning_worker(const LearningRunServices& services, LearningSegmentState& segments,
                                                  std::function<bool()> switched_on);

// Nothing came after the process stopped: such an episode went quiet.
inline constexpr const char* kRestartCloseReason = "quiet_timeout";

// The episodes a stopped process left open, closed now (the restart ended
// them), as segments for the worker in store order. Call at start-up before
// capture can record; blocking.
Result<std::vector<PendingLearningSegment>> close_episodes_left_open(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall::learning_run
