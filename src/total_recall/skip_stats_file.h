#pragma once
// The day's skip counts in memory/.total-recall/skip-stats/<day>.json, merged
// batch by batch. Blocking file work.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/result.h"
#include "total_recall/event.h"

namespace orvane::total_recall {

// The day's record; a fresh one (no entries) when there is no file. Fails
// when the file cannot be read or does not parse.
Result<TotalRecallSkipStats> read_skip_stats(const std::filesystem::path& config_dir, std::string_view day_key);

// Adds the batch to the file of the local day of `now_ms`: entries of count 0
// or a blank reason are skipped, the others summed into the entry of the same
// trigger and trimmed reason. A non-empty batch always writes the file. A
// file that no longer parses is set aside as "<day>.json.damaged-<ms>" with a
// warning and the day starts afresh. The file is replaced atomically.
Result<void> write_skip_stats(const std::filesystem::path& config_dir, std::int64_t now_ms,
                              std::span<const TotalRecallSkipStatEntry> batch);

}  // namespace orvane::total_recall
