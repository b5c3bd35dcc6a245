#include "total_recall/episodes/legacy_migration.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/day_files.h"
#include "total_recall/episodes/episode_boundary.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/orderings.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace legacy_migration {

constexpr std::string_view kEpisodeIdKey = "episode_id:";

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The episode a summary's front matter names by its first "episode_id:" line.
std::optional<LegacySummaryEntry> summary_entry_of(std::string_view text, std::string stem) {
  bool in_front_matter = false;
  std::optional<LegacySummaryEntry> entry;
  bool done = false;
  for_each_day_file_line(text, [&](std::string_view raw_line, std::string_view) {
    if (done) return;
    const std::string_view line = core::trim_white_space(raw_line);
    if (line == "---") {
      done = in_front_matter;
      in_front_matter = true;
      return;
    }
    if (!in_front_matter || !line.starts_with(kEpisodeIdKey)) return;
    done = true;
    std::string_view value = core::trim_white_space(line.substr(kEpisodeIdKey.size()));
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos) return;
    if (auto start = parse_signed_decimal(value.substr(colon + 1))) {
      entry = LegacySummaryEntry{std::string(value), std::move(stem), *start};
    }
  });
  return entry;
}

Result<std::vector<LegacySummaryEntry>> collect_legacy_summaries(const fs::path& config_dir) {
  std::vector<LegacySummaryEntry> entries;
  const fs::path dir = learning::learning_summaries_dir(config_dir);
  std::error_code error;
  if (!fs::exists(fs::status(dir, error))) return entries;
  fs::directory_iterator listing(dir, error);
  if (error) return fail(core::system_error_text(error));
  for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
    const fs::path& path = listing->path();
    if (path.extension() != ".md") continue;
    const std::string stem = path.stem().string();
    if (!json::is_valid_utf8(stem)) continue;
    auto text = core::read_file_bytes(path);
    if (!text) return fail(core::system_error_text(text.error()));
    if (auto entry = summary_entry_of(*text, stem)) entries.push_back(std::move(*entry));
  }
  if (error) return fail(core::system_error_text(error));
  order_legacy_summary_entries(entries);
  return entries;
}

std::optional<learning::LegacyLearningRun> legacy_run_of(const fs::path& config_dir, std::string_view stem) {
  auto text = core::read_file_bytes(learning::total_recall_run_path(config_dir, stem));
  if (!text) return std::nullopt;
  auto run = learning::parse_legacy_learning_run(*text);
  if (!run) return std::nullopt;
  return std::move(*run);
}

// An episode rebuilt from the events its summary's learning took.
std::optional<StoredEpisode> rebuild_summarised_episode(const fs::path& config_dir, const LegacySummaryEntry& entry,
                                                        const std::vector<TotalRecallEvent>& events,
                                                        std::unordered_set<std::string>& claimed) {
  const auto run = legacy_run_of(config_dir, entry.file_stem);
  const std::string activity_key = entry.episode_id.substr(0, entry.episode_id.rfind(':'));
  auto candidates = collect_legacy_activity_events(events, entry.start, activity_key, claimed);
  sort_events_insert_step(candidates);
  if (run && run->input_stats && run->input_stats->events_total > 0 &&
      run->input_stats->events_total < candidates.size()) {
    candidates.resize(run->input_stats->events_total);
  }
  if (candidates.empty()) return std::nullopt;
  StoredEpisode episode;
  episode.id = entry.episode_id;
  episode.activity_key = activity_key;
  episode.app = candidates.front().app;
  episode.start_ms = entry.start;
  episode.end_ms = candidates.back().timestamp_ms;
  for (const auto& event : candidates) {
    episode.event_ids.push_back(event.id);
    claimed.insert(event.id);
  }
  episode.status = run && run->status ? *run->status : "completed";
  episode.closed_reason = "legacy_learning_artifact";
  if (run) episode.run_id = run->run_id;
  episode.summary_uri = run && run->summary_uri ? *run->summary_uri : "recall://summary/" + entry.file_stem;
  return episode;
}

// The unclaimed events, oldest first, cut by the boundary rule; the group
// begun last comes first.
std::vector<StoredEpisode> backfill_groups(std::vector<TotalRecallEvent> events,
                                           std::unordered_set<std::string>& claimed) {
  std::erase_if(events, [&](const TotalRecallEvent& event) { return claimed.contains(event.id); });
  std::stable_sort(events.begin(), events.end(), [](const TotalRecallEvent& a, const TotalRecallEvent& b) {
    return a.timestamp_ms < b.timestamp_ms;
  });
  std::vector<StoredEpisode> groups;
  for (const auto& event : events) {
    const std::string key = event_activity_key(event);
    if (groups.empty() || !continues_episode(event, key, groups.back().activity_key, groups.back().end_ms)) {
      StoredEpisode group;
      group.id = key + ":" + std::to_string(event.timestamp_ms);
      group.activity_key = key;
      group.app = event.app;
      group.start_ms = event.timestamp_ms;
      group.status = kEpisodeClosed;
      group.closed_reason = "legacy_backfill";
      groups.push_back(std::move(group));
    }
    groups.back().event_ids.push_back(event.id);
    groups.back().end_ms = event.timestamp_ms;
    claimed.insert(event.id);
  }
  std::reverse(groups.begin(), groups.end());
  return groups;
}

Result<std::vector<StoredEpisode>> migrate(const fs::path& config_dir, std::vector<StoredEpisode> stored) {
  std::unordered_set<std::string> claimed;
  for (const auto& episode : stored) claimed.insert(episode.event_ids.begin(), episode.event_ids.end());
  auto events = load_total_recall_events(config_dir, 0);
  if (!events) return fail(events.error());
  std::vector<StoredEpisode> rebuilt;
  if (!events->empty()) {
    auto summaries = collect_legacy_summaries(config_dir);
    if (!summaries) return fail(summaries.error());
    for (const auto& entry : *summaries) {
      if (auto episode = rebuild_summarised_episode(config_dir, entry, *events, claimed)) {
        rebuilt.push_back(std::move(*episode));
      }
    }
    auto groups = backfill_groups(std::move(*events), claimed);
    rebuilt.insert(rebuilt.end(), std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
  }
  if (!rebuilt.empty()) {
    std::stable_sort(rebuilt.begin(), rebuilt.end(),
                     [](const StoredEpisode& a, const StoredEpisode& b) { return a.start_ms < b.start_ms; });
    stored.insert(stored.end(), std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
    retain_episodes_matching(stored);
    if (auto written = rewrite_episode_store(config_dir, stored); !written) return fail(written.error());
  }
  if (auto marked = write_legacy_migration_marker(config_dir); !marked) return fail(marked.error());
  return stored;
}

}  // namespace legacy_migration

Result<EpisodeDayFiles> load_episode_store_files(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  auto files = load_episode_day_files(config_dir);
  if (!files || legacy_migration_done(config_dir)) return files;
  auto migrated = legacy_migration::migrate(config_dir, episodes_of(*files));
  if (!migrated) return fail(migrated.error());
  return EpisodeDayFiles{std::make_shared<const EpisodeDayFile>(EpisodeDayFile{std::move(*migrated), {}})};
}

Result<std::vector<StoredEpisode>> load_episode_store(const fs::path& config_dir) {
  auto files = load_episode_store_files(config_dir);
  if (!files) return fail(files.error());
  return episodes_of(*files);
}

}  // namespace orvane::total_recall
