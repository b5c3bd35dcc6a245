#pragma once
// Where the event store keeps its files under the configuration directory,
// and the one safe way from a stored relative path to a file. Blocking file
// work: call it on the blocking pool.
//
//   memory/.total-recall/events/YYYY-MM-DD.jsonl      one event per line
//   memory/.total-recall/assets/YYYY-MM-DD/FRAME.jpg  screenshots
//   memory/.total-recall/thumbs/YYYY-MM-DD/FRAME.jpg  thumbnails
//   memory/.total-recall/skip-stats/YYYY-MM-DD.json   skip counts
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall {

inline constexpr const char* kInvalidTotalRecallPath = "Invalid Total Recall path";

std::filesystem::path total_recall_events_dir(const std::filesystem::path& config_dir);

// The local calendar date "%Y-%m-%d" of a Unix time in ms, in the machine's
// time zone now; today's date where the calendar cannot hold the time.
std::string total_recall_day_key(std::int64_t timestamp_ms);
// The same day as a calendar date, and a date in the day key's form.
std::chrono::year_month_day total_recall_local_day(std::int64_t timestamp_ms);
std::string format_day_key(std::chrono::year_month_day day);

std::filesystem::path event_day_file_path(const std::filesystem::path& config_dir, std::int64_t timestamp_ms);
std::filesystem::path skip_stats_file_path(const std::filesystem::path& config_dir, std::string_view day_key);

// Whether `path`'s real path (links followed as far as it exists) lies in
// `root`'s real path: what a read of a file below `root` checks first, so
// that a link there cannot hand out a file from elsewhere.
bool resolves_within(const std::filesystem::path& path, const std::filesystem::path& root);

// A stored path ("memory/.total-recall/...", leading "/" allowed) as an
// absolute path inside the root. Refused with kInvalidTotalRecallPath: a ".."
// step, a path outside the root, and one whose real path (links followed as
// far as it exists) leaves the root's real path. It need not exist.
Result<std::filesystem::path> resolve_total_recall_path(const std::filesystem::path& config_dir,
                                                        std::string_view relative);

// The whole file; the system's error text on failure.
Result<std::string> read_total_recall_file(const std::filesystem::path& config_dir, std::string_view relative);
// An existing regular file under the root; never fails.
bool total_recall_file_exists(const std::filesystem::path& config_dir, std::string_view relative);
// A file already gone is success.
Result<void> remove_total_recall_file(const std::filesystem::path& config_dir, std::string_view relative);

// Removes a picture that an event names, with the staged copies of it that a
// crash left beside it. Only a file in the root's assets/ or thumbs/ whose
// folder really lies there is touched: another path (a backup, a file outside
// the store, a day folder linked elsewhere) is left alone and answers false,
// as it is no picture of this store. A file already gone answers true.
Result<bool> remove_event_picture(const std::filesystem::path& config_dir, std::string_view relative);

}  // namespace orvane::total_recall
