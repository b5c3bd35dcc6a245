#pragma once
// Events and day files for the store's tests: a configuration folder of its
// own, events made from an id and a time, and the raw lines of a day file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "json/read_write.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/event_json.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall::fixture {

inline constexpr std::int64_t kMay1Noon = 1714564800000;  // 2024-05-01 12:00 UTC

// An episode of every stored event, keyed "seg-1": for tests of the learning
// writes that do not turn on the episode's bounds.
inline const learning::ReadEpisodeArgs kWholeStore{"seg-1", 0, std::numeric_limits<std::int64_t>::max(), {}};

inline TotalRecallEvent make_event(std::string id, std::int64_t timestamp_ms, std::uint64_t file_size = 100) {
  TotalRecallEvent event;
  event.id = std::move(id);
  event.timestamp_ms = timestamp_ms;
  event.trigger = CaptureTrigger::click;
  event.app = "WeChat";
  event.screenshot_path = "memory/.total-recall/assets/d/" + event.id + ".jpg";
  event.thumb_path = "memory/.total-recall/thumbs/d/" + event.id + ".jpg";
  event.file_size = file_size;
  return event;
}

inline void write_text_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A day file of the given text beside the capture's own files.
inline std::filesystem::path write_day_file(const std::filesystem::path& config_dir, std::string_view day_key,
                                            std::string_view text) {
  const auto path = total_recall_events_dir(config_dir) / (std::string(day_key) + ".jsonl");
  write_text_file(path, text);
  return path;
}

inline std::vector<std::string> ids_of(const std::vector<TotalRecallEvent>& events) {
  std::vector<std::string> ids;
  for (const auto& event : events) ids.push_back(event.id);
  return ids;
}

inline std::string line_of(const TotalRecallEvent& event) { return json::write_compact(event) + "\n"; }

}  // namespace orvane::total_recall::fixture
