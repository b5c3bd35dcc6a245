#pragma once
// Lookups over the stored runs of all keys, and the removal of one key's
// files. Blocking file work; no locks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall::learning {

// The status of the key's stored run; nothing when there is none or it
// cannot be read or parsed. Auto-learning starts a run only on nothing.
std::optional<std::string> stored_learning_run_status(const std::filesystem::path& config_dir, std::string_view key);

struct LearningUsageTotals {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t total_tokens = 0;
  bool operator==(const LearningUsageTotals&) const = default;
};

// Saturating sums over the usage of every readable run; zeros without a runs
// folder, the system's text when it cannot be listed.
Result<LearningUsageTotals> sum_learning_run_usage(const std::filesystem::path& config_dir);

// Removes the key's run record, summary and candidates file; a file that
// cannot be removed is logged and the next one tried.
void delete_session_learning_file(const std::filesystem::path& config_dir, std::string_view key);

}  // namespace orvane::total_recall::learning
