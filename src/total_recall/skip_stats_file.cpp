#include "total_recall/skip_stats_file.h"

#include <algorithm>
#include <string>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "total_recall/event_json.h"
#include "total_recall/orderings.h"
#include "total_recall/saturating.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace skip_stats_file {

// A file that no longer parses would fail every batch of its day: it moves
// aside, so the day starts again and the damaged counts stay for a reader.
Result<TotalRecallSkipStats> restart_damaged_day(const fs::path& path, std::string_view day_key,
                                                std::int64_t now_ms, const std::string& parse_error) {
  auto aside = set_damaged_file_aside(path, now_ms, parse_error);
  if (!aside) return fail(aside.error());
  return TotalRecallSkipStats{std::string(day_key), {}};
}

void merge_entry(TotalRecallSkipStats& stats, const TotalRecallSkipStatEntry& entry) {
  if (entry.count == 0) return;
  const std::string_view reason = core::trim_white_space(entry.reason);
  if (reason.empty()) return;
  const auto same = std::find_if(stats.entries.begin(), stats.entries.end(), [&](const auto& kept) {
    return kept.trigger == entry.trigger && kept.reason == reason;
  });
  if (same != stats.entries.end()) {
    same->count = saturating_add(same->count, entry.count);
  } else {
    stats.entries.push_back({entry.trigger, std::string(reason), entry.count});
  }
}

}  // namespace skip_stats_file

Result<TotalRecallSkipStats> read_skip_stats(const fs::path& config_dir, std::string_view day_key) {
  auto bytes = core::read_file_bytes(skip_stats_file_path(config_dir, day_key));
  if (!bytes) {
    if (core::is_not_found(bytes.error())) return TotalRecallSkipStats{std::string(day_key), {}};
    return fail(core::system_error_text(bytes.error()));
  }
  return json::read_text<TotalRecallSkipStats>(*bytes);
}

Result<void> write_skip_stats(const fs::path& config_dir, std::int64_t now_ms,
                              std::span<const TotalRecallSkipStatEntry> batch) {
  if (batch.empty()) return {};
  const std::string day_key = total_recall_day_key(now_ms);
  const fs::path path = skip_stats_file_path(config_dir, day_key);
  auto bytes = core::read_file_bytes(path);
  if (!bytes && !core::is_not_found(bytes.error())) return fail(core::system_error_text(bytes.error()));
  Result<TotalRecallSkipStats> stats = TotalRecallSkipStats{day_key, {}};
  if (bytes) {
    stats = json::read_text<TotalRecallSkipStats>(*bytes);
    if (!stats) stats = skip_stats_file::restart_damaged_day(path, day_key, now_ms, stats.error());
    if (!stats) return std::unexpected(std::move(stats.error()));
  }
  stats->date = day_key;
  for (const auto& entry : batch) skip_stats_file::merge_entry(*stats, entry);
  order_skip_stat_entries(stats->entries);

  const std::error_code error = create_store_dirs(path.parent_path());
  if (error) return fail(core::system_error_text(error));
  return replace_store_file(path, json::write_pretty(*stats));
}

}  // namespace orvane::total_recall
