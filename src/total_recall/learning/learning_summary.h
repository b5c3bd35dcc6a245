#pragma once
// The episode summary of a key: a short front matter naming the key and the
// run, then the summary text. Blocking.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall::learning {

// Replaces the key's summary and returns its address ("recall://summary/<stem>.md").
// A blank summary is refused ("summary 不能为空") and any earlier file kept.
Result<std::string> write_learning_summary(const std::filesystem::path& config_dir, std::string_view key,
                                           std::string_view run_id, std::string_view summary);

// The trimmed body after the front matter; nothing when there is no file.
Result<std::optional<std::string>> read_learning_summary(const std::filesystem::path& path);

}  // namespace orvane::total_recall::learning
