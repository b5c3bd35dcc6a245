#pragma once
// One learning run's file: written whole in the pretty form at each change of
// the run's state, read back strictly. Blocking.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

// Writes the run record, its steps' titles and details masked (masked_secret_values).
Result<void> write_learning_run(const std::filesystem::path& config_dir, std::string_view stem,
                                const StoredLearningRun& run);

// No run when the stem has no run file.
Result<std::optional<StoredLearningRun>> read_learning_run(const std::filesystem::path& config_dir,
                                                           std::string_view stem);

// The reader's message alone, without the file's prefix.
Result<StoredLearningRun> parse_learning_run(std::string_view text);
Result<LegacyLearningRun> parse_legacy_learning_run(std::string_view text);

}  // namespace orvane::total_recall::learning
