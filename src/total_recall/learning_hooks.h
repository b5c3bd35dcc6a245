#pragma once
// What the event store needs of the learning store (memory/.total-recall/agent):
// the token totals of the stored learning runs for the statistics, and the
// removal of a segment's learning files when its events are deleted.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall {

struct LearningTokenTotals {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t total_tokens = 0;
};

// Sums of every stored run's usage, saturating; fails only when the runs
// folder exists but cannot be listed.
Result<LearningTokenTotals> sum_learning_run_usage(const std::filesystem::path& config_dir);

// Deletes the run record, summary and candidates of the segment; failures
// are logged, never reported.
void delete_session_learning_file(const std::filesystem::path& config_dir, std::string_view segment_id);

}  // namespace orvane::total_recall
