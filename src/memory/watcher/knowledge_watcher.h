#pragma once
// The watcher of the knowledge folder: outside changes to notes and
// attachments reach the front end as "memory-changed" (source "filesystem",
// scope "knowledge", kind "rescan") about 350 ms after they settle.
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/events.h"
#include "memory/watcher/file_watcher.h"

namespace orvane::memory {

inline constexpr std::chrono::milliseconds kKnowledgeWatchWindow{350};

// One batch: errors give a degraded event with every flag set; otherwise
// `knowledgeChanged` for paths outside the attachment folders ("assets",
// legacy ".assets"), `assetsChanged` for paths in them, both when no event
// carries a path. An empty batch sends nothing.
void on_knowledge_watch_events(core::EventBus& events, const std::filesystem::path& knowledge_dir,
                               const WatchBatch& batch);

// Holds the running watcher, filled at most once; the owner keeps it alive
// while `events` lives. Any thread.
class KnowledgeWatcherSlot {
 public:
  explicit KnowledgeWatcherSlot(FileWatcherFactory factory = make_inotify_watcher) : factory_(std::move(factory)) {}

  // Watches "memory/knowledge" (created when missing); a second call succeeds
  // without a second watcher. Errors: the folder's, "Failed to create knowledge
  // watcher: ...", "Failed to watch knowledge directory: ...".
  Result<void> start_knowledge_watcher(core::EventBus& events);
  bool running() const;

 private:
  FileWatcherFactory factory_;
  mutable std::mutex mutex_;
  std::unique_ptr<FileWatcher> watcher_;
};

}  // namespace orvane::memory
