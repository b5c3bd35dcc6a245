#pragma once
// A debounced file-system watcher: one folder watched recursively (folders
// created later included); changes are merged until the folder has been quiet
// for the window, then handed over as one batch on the watcher's own thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::memory {

struct WatchEvent {
  enum class Kind { create, modify, remove, rename, other };
  Kind kind = Kind::other;
  std::vector<std::filesystem::path> paths;
};

// Either events (each with its paths) or the watcher's errors.
struct WatchBatch {
  std::vector<WatchEvent> events;
  std::vector<std::string> errors;
};

using WatchHandler = std::function<void(WatchBatch batch)>;

// Watching lasts as long as the object; destroying it stops the thread.
class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  virtual Result<void> watch_recursive(const std::filesystem::path& folder) = 0;
};

using FileWatcherFactory =
    std::function<Result<std::unique_ptr<FileWatcher>>(std::chrono::milliseconds window, WatchHandler handler)>;

// The Linux watcher (inotify), checking for settled changes every quarter window.
Result<std::unique_ptr<FileWatcher>> make_inotify_watcher(std::chrono::milliseconds window, WatchHandler handler);

}  // namespace orvane::memory
