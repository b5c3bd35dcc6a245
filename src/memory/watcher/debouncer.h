#pragma once
// Merges file events until the watched folder has been quiet for the window,
// so a burst (an editor's save, a copy that creates and then fills a file)
// becomes one batch. A folder that never goes quiet still gets a batch every
// four windows. Plain data; the watcher thread owns it.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include "memory/watcher/file_watcher.h"

namespace orvane::memory {

class WatchDebouncer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WatchDebouncer(std::chrono::milliseconds window) : window_(window) {}

  void add_event(WatchEvent::Kind kind, std::filesystem::path path, Clock::time_point now);
  void add_error(std::string error, Clock::time_point now);

  // The merged batch once it has settled; nothing while changes keep coming or none are pending.
  std::optional<WatchBatch> take_settled(Clock::time_point now);
  bool pending() const { return first_.has_value(); }

 private:
  void touch(Clock::time_point now);

  std::chrono::milliseconds window_;
  WatchBatch batch_;
  std::unordered_map<std::string, std::size_t> event_of_path_;  // index into batch_.events
  std::optional<Clock::time_point> first_;
  Clock::time_point last_{};
};

}  // namespace orvane::memory
