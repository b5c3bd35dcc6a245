#pragma once
// The episodes folder of the configuration directory and its routines:
//
//   memory/.total-recall/episodes/YYYY-MM-DD.jsonl     the episodes that start
//                                                      that local day, by start_ms
//   memory/.total-recall/episodes/current.json         the open episode new events join
//   memory/.total-recall/episodes/.legacy-migrated.json  {"version":1} once migrated
//
// Every routine holds one process-wide lock for its whole run, and the
// episode operations hold it across the routines they combine, so concurrent
// changes never overwrite each other. Every file is replaced atomically, and
// a rewrite of the whole store writes its new day files before it removes
// old ones, so an interruption leaves each file old or new and loses no
// episode. A line of a day file that does not read is skipped with a warning
// and kept verbatim whenever its file is rewritten. Parsed day files are
// kept under the lock and read again when their size, mtime or inode
// changes. Blocking file work: call it on the blocking pool.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "total_recall/episodes/episode.h"

namespace orvane::total_recall {

std::filesystem::path episodes_dir(const std::filesystem::path& config_dir);
std::filesystem::path current_episode_path(const std::filesystem::path& config_dir);
std::filesystem::path legacy_migration_marker_path(const std::filesystem::path& config_dir);
// The day file of the local date of `start_ms` (today where the calendar ends).
std::filesystem::path episode_day_file_path(const std::filesystem::path& config_dir, std::int64_t start_ms);

// The store's lock, for operations that combine several routines; the
// routines take it themselves as well.
std::unique_lock<std::recursive_mutex> lock_episode_store();

struct EpisodeDayFile {
  std::vector<StoredEpisode> episodes;  // in file order
  std::string damaged_lines;  // the lines that did not read, verbatim, each ended by "\n"
};

// A file that does not exist holds nothing; a read error, or text that is
// not UTF-8, fails with the system's text.
Result<EpisodeDayFile> read_episode_day_file(const std::filesystem::path& path);

// Every day file of the folder in name order (so by date), as kept under
// the lock; none when the folder does not exist.
using EpisodeDayFiles = std::vector<std::shared_ptr<const EpisodeDayFile>>;
Result<EpisodeDayFiles> load_episode_day_files(const std::filesystem::path& config_dir);
std::vector<StoredEpisode> episodes_of(const EpisodeDayFiles& files);
// The day files, in name order, that hold an episode of that id when the id
// ends in ":" and its start_ms, as recorded and migrated ids do: the file of
// that day and, for a time zone changed since, the neighbouring days'. None
// for any other id.
Result<EpisodeDayFiles> load_episode_day_files_around_id(const std::filesystem::path& config_dir,
                                                         std::string_view episode_id);

// All stored episodes, day files in name order, each file's lines in order;
// never migrates.
Result<std::vector<StoredEpisode>> load_archived_episodes(const std::filesystem::path& config_dir);

// Replaces the first episode of that id in its day file, or appends it; the
// file stays sorted by start_ms (stable).
Result<void> archive_episode(const std::filesystem::path& config_dir, const StoredEpisode& episode);

// One day file per start date of the list, no other day file (one holding
// damaged lines keeps them alone), then the current episode refreshed.
Result<void> rewrite_episode_store(const std::filesystem::path& config_dir,
                                   const std::vector<StoredEpisode>& episodes);

// The "open" episode with the greatest end_ms, the later in the list on ties.
const StoredEpisode* newest_open_episode(const std::vector<StoredEpisode>& episodes);
bool is_newer_open_episode(const StoredEpisode& candidate, const StoredEpisode* best);

// "current.json" holds the newest open episode of the list, or is removed.
Result<void> refresh_current_episode(const std::filesystem::path& config_dir,
                                     const std::vector<StoredEpisode>& episodes);
Result<void> write_current_episode(const std::filesystem::path& config_dir, const StoredEpisode& episode);
Result<void> remove_current_episode(const std::filesystem::path& config_dir);
// None without "current.json". One that does not parse is set aside as
// "current.json.damaged-<ms>" with a warning and counts as missing, so
// recording goes on; a read error fails.
Result<std::optional<StoredEpisode>> read_current_episode(const std::filesystem::path& config_dir);

bool legacy_migration_done(const std::filesystem::path& config_dir);
Result<void> write_legacy_migration_marker(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall
