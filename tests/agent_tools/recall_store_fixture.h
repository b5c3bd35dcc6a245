#pragma once
// A Total Recall store for the context tools' tests: events written through
// the store with their screenshot files, episodes archived beside them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/event_store.h"

namespace orvane::agent::recall_fixture {

inline constexpr std::int64_t kMay1Noon = 1714564800000;  // 2024-05-01 12:00 UTC

class RecallStore {
 public:
  const std::filesystem::path& dir() const { return dir_.path(); }

  // An event of `app`; its screenshot holds `jpeg` unless that is empty (no file).
  total_recall::TotalRecallEvent event(std::string id, std::int64_t timestamp_ms, std::string jpeg = "JPEG",
                                       total_recall::CaptureTrigger trigger = total_recall::CaptureTrigger::click,
                                       std::string app = "WeChat") const {
    total_recall::TotalRecallEvent event;
    event.id = std::move(id);
    event.timestamp_ms = timestamp_ms;
    event.trigger = trigger;
    event.app = std::move(app);
    event.screenshot_path = "memory/.total-recall/assets/d/" + event.id + ".jpg";
    event.thumb_path = "memory/.total-recall/thumbs/d/" + event.id + ".jpg";
    event.capture_role = "interaction";
    if (!jpeg.empty()) write(event.screenshot_path, jpeg);
    return event;
  }

  // The events stored, and one episode naming them, its times from theirs.
  void episode(std::string id, const std::vector<total_recall::TotalRecallEvent>& events, std::string app = "WeChat",
               std::optional<std::string> summary_uri = std::nullopt) const {
    total_recall::StoredEpisode episode{.id = std::move(id), .activity_key = app, .app = app, .status = "closed"};
    episode.summary_uri = std::move(summary_uri);
    for (const auto& event : events) {
      EXPECT_TRUE(total_recall::append_total_recall_event(dir(), event));
      episode.event_ids.push_back(event.id);
    }
    episode.start_ms = events.empty() ? kMay1Noon : events.front().timestamp_ms;
    episode.end_ms = events.empty() ? kMay1Noon : events.back().timestamp_ms;
    EXPECT_TRUE(total_recall::archive_episode(dir(), episode));
  }

  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::create_directories((dir() / relative).parent_path());
    std::ofstream(dir() / relative, std::ios::binary) << bytes;
  }

 private:
  test::TempDir dir_;
};

}  // namespace orvane::agent::recall_fixture
