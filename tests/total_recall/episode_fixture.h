#pragma once
// Episodes for the episode store's tests: events of one activity, stored
// episodes made in one line, and the raw files of the episodes folder.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/files.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"

namespace orvane::total_recall {

// Failures show episodes as their lines.
inline void PrintTo(const StoredEpisode& episode, std::ostream* out) { *out << json::write_compact(episode); }
inline void PrintTo(const TotalRecallEpisode& episode, std::ostream* out) { *out << json::write_compact(episode); }

}  // namespace orvane::total_recall

namespace orvane::total_recall::fixture {

inline TotalRecallEvent activity_event(std::string id, std::int64_t timestamp_ms, std::string conversation_key,
                                       CaptureTrigger trigger = CaptureTrigger::click) {
  TotalRecallEvent event = make_event(std::move(id), timestamp_ms);
  event.conversation_key = std::move(conversation_key);
  event.trigger = trigger;
  return event;
}

inline StoredEpisode stored_episode(std::string id, std::int64_t start_ms, std::int64_t end_ms, std::string status,
                                    std::vector<std::string> event_ids = {}) {
  return {std::move(id), "WeChat", "WeChat", start_ms, end_ms, std::move(event_ids), std::move(status), {}, {}, {}};
}

inline std::string current_json(const std::filesystem::path& config_dir) {
  const auto path = current_episode_path(config_dir);
  return std::filesystem::exists(path) ? orvane::test::read_file(path) : std::string("(none)");
}

// The day files' names and contents, by name.
inline std::vector<std::pair<std::string, std::string>> day_files_of(const std::filesystem::path& config_dir) {
  std::vector<std::pair<std::string, std::string>> files;
  const auto dir = episodes_dir(config_dir);
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".jsonl") {
      files.emplace_back(entry.path().filename().string(), orvane::test::read_file(entry.path()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace orvane::total_recall::fixture
