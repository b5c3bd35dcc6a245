#pragma once
// Stores of one episode of whole frames, each damaged the way a crash, a
// bad disk or an old version leaves them: what the pages and learning are
// tested against. Every case says which frames are whole, which files a
// deletion of the episode must remove and which it must leave as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json/read_write.h"
#include "support/files.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_json.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall::damaged {

namespace fs = std::filesystem;

inline constexpr std::int64_t kFirstMs = 1714564800000;  // 2024-05-01 12:00 UTC

class DamagedStore {
 public:
  explicit DamagedStore(fs::path config) : config_(std::move(config)) {}

  const fs::path& config() const { return config_; }
  std::string episode_id() const { return "WeChat:" + std::to_string(kFirstMs); }
  fs::path root() const { return total_recall_root(config_); }
  fs::path event_file() const { return event_day_file_path(config_, kFirstMs); }
  fs::path episode_file() const { return episode_day_file_path(config_, kFirstMs); }

  // The n-th frame of the chat (from 0), a second after the one before.
  TotalRecallEvent frame(int n) const {
    TotalRecallEvent event;
    event.timestamp_ms = kFirstMs + n * 1000;
    event.id = "tr_" + std::to_string(event.timestamp_ms) + "_0000000" + std::to_string(n);
    event.trigger = n == 0 ? CaptureTrigger::app_switch : CaptureTrigger::click;
    event.app = "WeChat";
    event.window = "项目群";
    event.conversation_key = "WeChat:项目群";
    event.screenshot_path = "memory/.total-recall/assets/2024-05-01/" + event.id + ".jpg";
    event.thumb_path = "memory/.total-recall/thumbs/2024-05-01/" + event.id + ".jpg";
    event.capture_role = n == 0 ? "anchor" : "interaction";
    event.width = 1280;
    event.height = 800;
    return event;
  }

  // Stores a frame as the capture does, with its pictures unless they are
  // outside the picture folders (the case then writes them itself).
  void add(TotalRecallEvent event, bool write_pictures = true) {
    if (write_pictures) {
      for (const std::string* picture : {&event.screenshot_path, &event.thumb_path}) {
        test::write_file(config_ / *picture, "\xff\xd8 picture of " + event.id);
        if (!fs::is_symlink(fs::path(config_ / *picture).parent_path())) gone.push_back(config_ / *picture);
      }
    }
    EXPECT_TRUE(append_total_recall_event(config_, event)) << event.id;
    EXPECT_TRUE(record_event_in_episode(config_, event)) << event.id;
    whole.push_back(std::move(event));
  }
  void add(int n) { add(frame(n)); }

  // Raw bytes at the end of a file, as a writer that stopped would leave them.
  static void append_raw(const fs::path& path, std::string_view bytes) {
    test::write_file(path, test::read_file(path) + std::string(bytes));
  }
  // A file the deletion must leave alone, with its bytes.
  void keep(const fs::path& path, std::string bytes) {
    test::write_file(path, bytes);
    kept[path] = std::move(bytes);
  }
  // Bytes a rewrite of `path` must keep as they were.
  void keep_bytes_in(const fs::path& path, std::string bytes) { kept_bytes.emplace_back(path, std::move(bytes)); }

  std::vector<std::string> whole_ids() const {
    std::vector<std::string> ids;
    for (const auto& event : whole) ids.push_back(event.id);
    return ids;
  }

  std::vector<TotalRecallEvent> whole;
  std::vector<fs::path> gone;                  // removed with the episode
  std::map<fs::path, std::string> kept;        // left exactly as they were
  std::vector<std::pair<fs::path, std::string>> kept_bytes;  // still inside those files

 private:
  fs::path config_;
};

// The first bytes of a line, cut inside the first byte pair of "项".
inline std::string cut_inside_a_character(const std::string& line) {
  const std::size_t at = line.find("项");
  return line.substr(0, at + 1);
}

struct DamageCase {
  const char* what;
  void (*build)(DamagedStore&);
};

inline const DamageCase kDamageCases[] = {
    {"a line that is not UTF-8 in the middle of each day file",
     [](DamagedStore& store) {
       store.add(0);
       const std::string bad_event = "{\"id\":\"\xff\xfe\",\"timestamp_ms\":1}\n";
       const std::string bad_episode = "{\"id\":\"\xc3\x28\"}\n";
       DamagedStore::append_raw(store.event_file(), bad_event);
       DamagedStore::append_raw(store.episode_file(), bad_episode);
       store.keep_bytes_in(store.event_file(), bad_event);
       store.keep_bytes_in(store.episode_file(), bad_episode);
       store.add(1);
       store.add(2);
     }},
    {"a last line cut inside a character",
     [](DamagedStore& store) {
       store.add(0);
       store.add(1);
       const std::string torn_event = cut_inside_a_character(json::write_compact(store.frame(2)));
       DamagedStore::append_raw(store.event_file(), torn_event);
       store.keep_bytes_in(store.event_file(), torn_event);
       StoredEpisode other{"WeChat:1", "WeChat", "WeChat", kFirstMs, kFirstMs, {}, "项目", {}, {}, {}};
       const std::string torn_episode = cut_inside_a_character(json::write_compact(other));
       DamagedStore::append_raw(store.episode_file(), torn_episode);
       store.keep_bytes_in(store.episode_file(), torn_episode);
     }},
    {"a torn last line before the next frame is stored",
     [](DamagedStore& store) {
       store.add(0);
       const std::string torn = cut_inside_a_character(json::write_compact(store.frame(5)));
       DamagedStore::append_raw(store.event_file(), torn);
       store.keep_bytes_in(store.event_file(), torn);
       store.add(1);
     }},
    {"picture paths outside the store's picture folders",
     [](DamagedStore& store) {
       store.add(0);
       TotalRecallEvent strays = store.frame(1);
       strays.screenshot_path = "memory/.total-recall/../../outside.jpg";
       strays.thumb_path = "memory/.total-recall/agent/backups/dictionary.1714564800000.bak";
       store.keep(store.config() / "outside.jpg", "not the store's");
       store.keep(store.root() / "agent/backups/dictionary.1714564800000.bak", "a backup");
       store.add(std::move(strays), false);
     }},
    {"a day of pictures linked to a folder outside the store",
     [](DamagedStore& store) {
       const fs::path elsewhere = store.config() / "elsewhere";
       fs::create_directories(elsewhere);
       fs::create_directories(store.root() / "assets");
       fs::create_directory_symlink(elsewhere, store.root() / "assets/2024-05-01");
       store.add(0);
       store.add(1);
       for (const auto& event : store.whole) {
         const fs::path picture = elsewhere / (event.id + ".jpg");
         store.kept[picture] = test::read_file(picture);
       }
       // Stored just before midnight: its pictures are in the day before.
       TotalRecallEvent before_midnight = store.frame(2);
       for (std::string* picture : {&before_midnight.screenshot_path, &before_midnight.thumb_path}) {
         picture->replace(picture->find("2024-05-01"), 10, "2024-04-30");
       }
       store.add(std::move(before_midnight));
     }},
    {"staged copies a crash left beside the episode's files",
     [](DamagedStore& store) {
       store.add(0);
       store.add(1);
       const fs::path day = store.root() / "assets/2024-05-01";
       const std::string stem = learning::total_recall_file_stem(store.episode_id());
       for (const fs::path& staged :
            {day / ("." + store.whole[0].id + ".k3P9xQ.tmp"),
             store.root() / "thumbs/2024-05-01" / ("." + store.whole[1].id + ".a1b2c3.tmp"),
             learning::learning_runs_dir(store.config()) / ("." + stem + ".zz9zz9.tmp")}) {
         test::write_file(staged, "half a copy");
         store.gone.push_back(staged);
       }
       store.keep(day / ".tr_1714564900000_00000009.q1w2e3.tmp", "another frame's copy");
     }},
};

}  // namespace orvane::total_recall::damaged
