#include "total_recall/event_stats.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/day_files.h"
#include "total_recall/event_json.h"
#include "total_recall/learning_hooks.h"
#include "total_recall/saturating.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace event_stats {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool same_file(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileIdentity& other) const {
    return same_file(other) && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

struct Tally {
  std::uint64_t events = 0;
  std::uint64_t bytes = 0;
  std::map<std::string, std::uint64_t> events_by_day;  // by the day key of each event's time

  void add(const TotalRecallEvent& event) {
    ++events;
    bytes = saturating_add(bytes, event.file_size);
    ++events_by_day[total_recall_day_key(event.timestamp_ms)];
  }
};

// What one day file held when last seen. Appends only add lines at the end,
// and a rewrite replaces the file, so a file that only grew is read from
// where its complete lines ended.
struct DayFileCounts {
  FileIdentity identity;
  std::uint64_t complete_bytes = 0;  // up to and including the last "\n"
  Tally complete;
  Tally unterminated;  // a last line without "\n"
};

struct CountsCache {
  std::mutex lock;
  std::unordered_map<std::string, DayFileCounts> files;  // by path; files gone from a listing are dropped
};

CountsCache& counts_cache() {
  static CountsCache cache;
  return cache;
}

FileIdentity identity_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// Reads what `counts` has not seen of the file yet; fails as the listing would.
Result<void> catch_up(const fs::path& path, DayFileCounts& counts) {
  auto text = read_day_file_text(path, counts.complete_bytes);
  if (!text) return std::unexpected(std::move(text.error()));
  counts.unterminated = {};
  for_each_day_file_line(*text, [&](std::string_view line, std::string_view raw) {
    const bool terminated = raw.ends_with('\n');
    if (terminated) counts.complete_bytes += raw.size();
    if (core::is_blank(line)) return;
    if (auto event = json::read_text<TotalRecallEvent>(line)) {
      (terminated ? counts.complete : counts.unterminated).add(*event);
    }
  });
  return {};
}

// The counts of one file, from the cache where it still holds.
Result<DayFileCounts> counts_of(CountsCache& cache, const fs::path& path) {
  const FileIdentity identity = identity_of(path);
  DayFileCounts counts;
  {
    std::lock_guard lock(cache.lock);
    if (auto known = cache.files.find(path.string()); known != cache.files.end()) {
      if (known->second.identity == identity) return known->second;
      if (known->second.identity.same_file(identity) &&
          static_cast<std::uint64_t>(identity.size) >= known->second.complete_bytes) {
        counts = known->second;
      }
    }
  }
  // The identity is taken before the read, so a change during the read only
  // makes the next call read again.
  counts.identity = identity;
  if (auto read = catch_up(path, counts); !read) return std::unexpected(std::move(read.error()));
  return counts;
}

// The sums over all day files, or none when any of them cannot be read (the
// listing fails as a whole then).
std::optional<TotalRecallStats> event_counts(const fs::path& config_dir) {
  const auto files = list_event_day_files(total_recall_events_dir(config_dir));
  if (!files) return std::nullopt;
  const std::string today = total_recall_day_key(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  CountsCache& cache = counts_cache();
  std::unordered_map<std::string, DayFileCounts> seen;
  TotalRecallStats stats;
  for (const fs::path& file : *files) {
    auto counts = counts_of(cache, file);
    if (!counts) return std::nullopt;
    for (const Tally* tally : {&counts->complete, &counts->unterminated}) {
      stats.total_events += tally->events;
      stats.total_bytes = saturating_add(stats.total_bytes, tally->bytes);
      if (auto it = tally->events_by_day.find(today); it != tally->events_by_day.end()) stats.today_events += it->second;
    }
    seen.emplace(file.string(), std::move(*counts));
  }
  std::lock_guard lock(cache.lock);
  const std::string events_dir = total_recall_events_dir(config_dir).string() + "/";
  std::erase_if(cache.files, [&](const auto& entry) { return entry.first.starts_with(events_dir); });
  cache.files.merge(seen);
  return stats;
}

}  // namespace event_stats

TotalRecallStats compute_total_recall_stats(const fs::path& config_dir) {
  TotalRecallStats stats = event_stats::event_counts(config_dir).value_or(TotalRecallStats{});
  if (const auto tokens = sum_learning_run_usage(config_dir)) {
    stats.learning_input_tokens = tokens->input_tokens;
    stats.learning_output_tokens = tokens->output_tokens;
    stats.learning_total_tokens = tokens->total_tokens;
  }
  return stats;
}

}  // namespace orvane::total_recall
