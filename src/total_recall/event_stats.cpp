#include "total_recall/event_stats.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "total_recall/day_files.h"
#include "total_recall/event_store.h"
#include "total_recall/learning_hooks.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace event_stats {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

struct DayFileCounts {
  FileIdentity identity;
  std::uint64_t events = 0;
  std::uint64_t bytes = 0;
  std::map<std::string, std::uint64_t> events_by_day;  // day key of each event's time
};

// Counts of the day files last seen, by path; files gone from a listing are
// dropped from it.
struct CountsCache {
  std::mutex lock;
  std::unordered_map<std::string, DayFileCounts> files;
};

CountsCache& counts_cache() {
  static CountsCache cache;
  return cache;
}

std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

Result<DayFileCounts> count_day_file(const fs::path& path, const FileIdentity& identity) {
  auto events = read_event_day_file(path);
  if (!events) return std::unexpected(std::move(events.error()));
  DayFileCounts counts;
  counts.identity = identity;
  for (const auto& event : *events) {
    ++counts.events;
    counts.bytes += event.file_size;
    ++counts.events_by_day[total_recall_day_key(event.timestamp_ms)];
  }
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
    // A file that vanished since the listing is read, and fails, like any other.
    const FileIdentity identity = identity_of(file).value_or(FileIdentity{});
    std::optional<DayFileCounts> counts;
    {
      std::lock_guard lock(cache.lock);
      if (auto known = cache.files.find(file.string()); known != cache.files.end() && known->second.identity == identity) {
        counts = known->second;
      }
    }
    if (!counts) {
      auto read = count_day_file(file, identity);
      if (!read) return std::nullopt;
      counts = std::move(*read);
    }
    stats.total_events += counts->events;
    stats.total_bytes += counts->bytes;
    if (auto it = counts->events_by_day.find(today); it != counts->events_by_day.end()) stats.today_events += it->second;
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
