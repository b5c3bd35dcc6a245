#include "total_recall/episodes/episode_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/day_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/log_target.h"
#include "total_recall/saturating.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_root.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace episode_files {

constexpr std::string_view kMarker = "{\"version\":1}\n";

// What tells a day file changed since it was parsed.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// None when the path does not exist.
Result<std::optional<FileStamp>> stamp_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileStamp>{};
    return fail(core::system_error_text(errno));
  }
  return std::optional<FileStamp>{FileStamp{static_cast<std::int64_t>(info.st_size),
                                            info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                                            static_cast<std::uint64_t>(info.st_ino)}};
}

struct CachedDayFile {
  FileStamp stamp;
  std::shared_ptr<const EpisodeDayFile> parsed;
};
// By episodes folder, then file name; guarded by the store's lock.
using DayFileCache = std::unordered_map<std::string, std::unordered_map<std::string, CachedDayFile>>;
DayFileCache& day_file_cache() {
  static DayFileCache cache;
  return cache;
}

std::recursive_mutex& store_lock() {
  static std::recursive_mutex lock;
  return lock;
}

const std::shared_ptr<const EpisodeDayFile>& empty_day_file() {
  static const auto empty = std::make_shared<const EpisodeDayFile>();
  return empty;
}

EpisodeDayFile parse_day_file(const fs::path& path, std::string_view text) {
  EpisodeDayFile day;
  std::size_t line_number = 0;
  for_each_day_file_line(text, [&](std::string_view line, std::string_view raw) {
    ++line_number;
    if (core::is_blank(line)) return;
    auto episode = json::read_text<StoredEpisode>(line);
    if (episode) {
      day.episodes.push_back(std::move(*episode));
      return;
    }
    // One damaged line must not stop recording and listing for good.
    log::warn(kLogTarget, "[TotalRecall] Skipped unreadable episode line path={} line={}: {}", path.string(),
              line_number, episode.error());
    day.damaged_lines += raw;
    if (!raw.ends_with('\n')) day.damaged_lines += '\n';
  });
  return day;
}

using DayFileEntries = std::unordered_map<std::string, CachedDayFile>;

// The parsed file, from the folder's cache entries while its stamp holds.
Result<std::shared_ptr<const EpisodeDayFile>> cached_day_file(DayFileEntries& entries, const fs::path& path) {
  auto stamp = stamp_of(path);
  if (!stamp) return fail(stamp.error());
  if (!*stamp) return empty_day_file();
  std::string name = path.filename().string();
  if (auto hit = entries.find(name); hit != entries.end() && hit->second.stamp == **stamp) return hit->second.parsed;
  auto day = read_episode_day_file(path);
  if (!day) return fail(day.error());
  auto parsed = std::make_shared<const EpisodeDayFile>(std::move(*day));
  entries.insert_or_assign(std::move(name), CachedDayFile{**stamp, parsed});
  return parsed;
}

DayFileEntries& cache_entries_of(const fs::path& day_file) {
  return day_file_cache()[day_file.parent_path().string()];
}

// Owner-only like every folder of the store: it may be the first made.
Result<void> ensure_episodes_dir(const fs::path& config_dir) {
  if (const std::error_code error = create_store_dirs(episodes_dir(config_dir))) return fail(core::system_error_text(error));
  return {};
}

Result<void> write_day_file(const fs::path& path, EpisodeDayFile day) {
  std::string text;
  for (const auto& episode : day.episodes) {
    text += json::write_compact(episode);
    text += '\n';
  }
  text += day.damaged_lines;
  if (auto written = replace_store_file(path, text); !written) return written;
  auto stamp = stamp_of(path);
  if (stamp && *stamp) {
    auto parsed = std::make_shared<const EpisodeDayFile>(std::move(day));
    cache_entries_of(path).insert_or_assign(path.filename().string(), CachedDayFile{**stamp, std::move(parsed)});
  }
  return {};
}

void sort_by_start(std::vector<StoredEpisode>& episodes) {
  std::stable_sort(episodes.begin(), episodes.end(),
                   [](const StoredEpisode& a, const StoredEpisode& b) { return a.start_ms < b.start_ms; });
}

// The start_ms after an id's last ":".
std::optional<std::int64_t> id_start_ms(std::string_view id) {
  const std::size_t colon = id.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view digits = id.substr(colon + 1);
  std::int64_t ms = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (error != std::errc() || digits.empty() || end != digits.data() + digits.size()) return std::nullopt;
  return ms;
}

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace episode_files

fs::path episodes_dir(const fs::path& config_dir) { return total_recall_root(config_dir) / "episodes"; }
fs::path current_episode_path(const fs::path& config_dir) { return episodes_dir(config_dir) / "current.json"; }
fs::path legacy_migration_marker_path(const fs::path& config_dir) {
  return episodes_dir(config_dir) / ".legacy-migrated.json";
}
fs::path episode_day_file_path(const fs::path& config_dir, std::int64_t start_ms) {
  return episodes_dir(config_dir) / (total_recall_day_key(start_ms) + ".jsonl");
}

std::unique_lock<std::recursive_mutex> lock_episode_store() {
  return std::unique_lock(episode_files::store_lock());
}

Result<EpisodeDayFile> read_episode_day_file(const fs::path& path) {
  auto text = core::read_file_bytes(path);
  if (!text) {
    if (core::is_not_found(text.error())) return EpisodeDayFile{};
    return fail(core::system_error_text(text.error()));
  }
  // Not UTF-8 as a whole is no failure: each damaged line is skipped and kept.
  return episode_files::parse_day_file(path, *text);
}

Result<EpisodeDayFiles> load_episode_day_files(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  const fs::path dir = episodes_dir(config_dir);
  auto paths = list_event_day_files(dir);
  if (!paths) return fail(paths.error());
  // By name, that is by date; compared as text, which is cheaper than as paths.
  std::vector<std::pair<std::string, const fs::path*>> by_name;
  by_name.reserve(paths->size());
  for (const fs::path& path : *paths) by_name.emplace_back(path.filename().string(), &path);
  std::sort(by_name.begin(), by_name.end());
  auto& entries = episode_files::day_file_cache()[dir.string()];
  EpisodeDayFiles files;
  files.reserve(by_name.size());
  for (const auto& [name, path] : by_name) {
    auto parsed = episode_files::cached_day_file(entries, *path);
    if (!parsed) return fail(parsed.error());
    files.push_back(*parsed);
  }
  // Files gone from the folder leave the cache.
  if (entries.size() > by_name.size()) {
    std::unordered_set<std::string_view> listed;
    for (const auto& [name, path] : by_name) listed.insert(name);
    std::erase_if(entries, [&](const auto& entry) { return !listed.contains(entry.first); });
  }
  return files;
}

std::vector<StoredEpisode> episodes_of(const EpisodeDayFiles& files) {
  std::vector<StoredEpisode> episodes;
  for (const auto& file : files) episodes.insert(episodes.end(), file->episodes.begin(), file->episodes.end());
  return episodes;
}

Result<EpisodeDayFiles> load_episode_day_files_around_id(const fs::path& config_dir, std::string_view episode_id) {
  constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
  EpisodeDayFiles files;
  const auto start_ms = episode_files::id_start_ms(episode_id);
  if (!start_ms) return files;
  auto lock = lock_episode_store();
  std::set<fs::path> paths;  // by name, so by date
  for (const std::int64_t shift : {-kDayMs, std::int64_t{0}, kDayMs})
    paths.insert(episode_day_file_path(config_dir, saturating_sub(*start_ms, shift)));
  for (const fs::path& path : paths) {
    auto parsed = episode_files::cached_day_file(episode_files::cache_entries_of(path), path);
    if (!parsed) return fail(parsed.error());
    files.push_back(std::move(*parsed));
  }
  return files;
}

Result<std::vector<StoredEpisode>> load_archived_episodes(const fs::path& config_dir) {
  auto files = load_episode_day_files(config_dir);
  if (!files) return fail(files.error());
  return episodes_of(*files);
}

Result<void> archive_episode(const fs::path& config_dir, const StoredEpisode& episode) {
  auto lock = lock_episode_store();
  if (auto made = episode_files::ensure_episodes_dir(config_dir); !made) return made;
  const fs::path path = episode_day_file_path(config_dir, episode.start_ms);
  auto stored = episode_files::cached_day_file(episode_files::cache_entries_of(path), path);
  if (!stored) return fail(stored.error());
  EpisodeDayFile day = **stored;
  const auto same = std::find_if(day.episodes.begin(), day.episodes.end(),
                                 [&](const StoredEpisode& kept) { return kept.id == episode.id; });
  if (same != day.episodes.end()) {
    *same = episode;
  } else {
    day.episodes.push_back(episode);
  }
  episode_files::sort_by_start(day.episodes);
  return episode_files::write_day_file(path, std::move(day));
}

Result<void> rewrite_episode_store(const fs::path& config_dir, const std::vector<StoredEpisode>& episodes) {
  auto lock = lock_episode_store();
  if (auto made = episode_files::ensure_episodes_dir(config_dir); !made) return made;
  auto old_paths = list_event_day_files(episodes_dir(config_dir));
  if (!old_paths) return fail(old_paths.error());

  std::map<fs::path, EpisodeDayFile> new_days;
  for (const auto& episode : episodes) {
    new_days[episode_day_file_path(config_dir, episode.start_ms)].episodes.push_back(episode);
  }
  // A file with damaged lines keeps them, even when no episode starts on its day any more.
  for (const fs::path& path : *old_paths) {
    auto stored = episode_files::cached_day_file(episode_files::cache_entries_of(path), path);
    if (!stored) return fail(stored.error());
    if (!(*stored)->damaged_lines.empty()) new_days[path].damaged_lines = (*stored)->damaged_lines;
  }
  // New files first, removals after: an interruption loses no episode.
  for (auto& [path, day] : new_days) {
    episode_files::sort_by_start(day.episodes);
    if (auto written = episode_files::write_day_file(path, std::move(day)); !written) return written;
  }
  for (const fs::path& path : *old_paths) {
    if (new_days.contains(path)) continue;
    std::error_code error;
    fs::remove(path, error);
    if (error) return fail(core::system_error_text(error));
  }
  return refresh_current_episode(config_dir, episodes);
}

bool is_newer_open_episode(const StoredEpisode& candidate, const StoredEpisode* best) {
  return candidate.status == kEpisodeOpen && (best == nullptr || candidate.end_ms >= best->end_ms);
}

const StoredEpisode* newest_open_episode(const std::vector<StoredEpisode>& episodes) {
  const StoredEpisode* best = nullptr;
  for (const auto& episode : episodes) {
    if (is_newer_open_episode(episode, best)) best = &episode;
  }
  return best;
}

Result<void> refresh_current_episode(const fs::path& config_dir, const std::vector<StoredEpisode>& episodes) {
  auto lock = lock_episode_store();
  if (const StoredEpisode* current = newest_open_episode(episodes)) return write_current_episode(config_dir, *current);
  return remove_current_episode(config_dir);
}

Result<void> write_current_episode(const fs::path& config_dir, const StoredEpisode& episode) {
  auto lock = lock_episode_store();
  if (auto made = episode_files::ensure_episodes_dir(config_dir); !made) return made;
  return replace_store_file(current_episode_path(config_dir), json::write_compact(episode));
}

Result<void> remove_current_episode(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  std::error_code error;
  fs::remove(current_episode_path(config_dir), error);
  if (error && error != std::errc::no_such_file_or_directory) return fail(core::system_error_text(error));
  return {};
}

Result<std::optional<StoredEpisode>> read_current_episode(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  const fs::path path = current_episode_path(config_dir);
  auto text = core::read_file_bytes(path);
  if (!text) {
    if (core::is_not_found(text.error())) return std::optional<StoredEpisode>{};
    return fail(core::system_error_text(text.error()));
  }
  auto episode = json::read_text<StoredEpisode>(*text);
  if (episode) return std::optional<StoredEpisode>(std::move(*episode));
  // Left in place it would fail every recording from now on.
  auto aside = set_damaged_file_aside(path, episode_files::now_ms(), episode.error());
  if (!aside) return fail(aside.error());
  return std::optional<StoredEpisode>{};
}

bool legacy_migration_done(const fs::path& config_dir) {
  std::error_code error;
  return fs::exists(fs::status(legacy_migration_marker_path(config_dir), error));
}

Result<void> write_legacy_migration_marker(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  if (auto made = episode_files::ensure_episodes_dir(config_dir); !made) return made;
  return replace_store_file(legacy_migration_marker_path(config_dir), episode_files::kMarker);
}

}  // namespace orvane::total_recall
