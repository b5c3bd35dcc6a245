/*
 * Connects the file watcher for the knowledge folder to the event bus. KnowledgeWatcherSlot
 * creates the folder and the watcher on the first successful start; from then on each settled
 * batch goes, on the watcher's thread, to on_knowledge_watch_events, which reduces its paths to
 * two flags and emits one invalidation.
 */
#include "memory/watcher/knowledge_watcher.h"

#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"
#include "memory/watcher/memory_events.h"

namespace orvane::memory {

namespace fs = std::filesystem;

void on_knowledge_watch_events(core::EventBus& events, const fs::path& knowledge_dir, const WatchBatch& batch) {
  if (!batch.errors.empty()) {
    log::warn(kWatcherLog, "[MemoryWatcher] File watcher reported {} error(s); requesting full rescan",
              batch.errors.size());
    emit_knowledge_invalidation(events, true, true, true);
    return;
  }
  if (batch.events.empty()) return;
  const fs::path assets = knowledge_dir / "assets";
  const fs::path legacy_assets = knowledge_dir / ".assets";
  bool saw_asset = false;
  bool saw_other = false;
  for (const WatchEvent& event : batch.events) {
    for (const fs::path& path : event.paths) {
      if (path_is_within(path, assets) || path_is_within(path, legacy_assets)) {
        saw_asset = true;
      } else {
        saw_other = true;
      }
    }
  }
  // A batch with only a path under "assets" raises the asset flag alone; with no path at all both
  // flags would stay false, so both are raised.
  const bool no_paths = !saw_asset && !saw_other;
  emit_knowledge_invalidation(events, false, saw_other || no_paths, saw_asset || no_paths);
}

Result<void> KnowledgeWatcherSlot::start_knowledge_watcher(core::EventBus& events) {
  std::lock_guard lock(mutex_);
  if (watcher_) return {};
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  // The folder is copied into the handler, while the bus is held by reference.
  auto watcher = factory_(kKnowledgeWatchWindow, [&events, folder = *knowledge](WatchBatch batch) {
    on_knowledge_watch_events(events, folder, batch);
  });
  if (!watcher) return fail("Failed to create knowledge watcher: " + watcher.error());
  // The slot is filled only after watching succeeds; on failure the new watcher is destroyed here
  // and a later call can try again.
  if (auto watching = (*watcher)->watch_recursive(*knowledge); !watching)
    return fail("Failed to watch knowledge directory: " + watching.error());
  watcher_ = std::move(*watcher);
  log::info(kWatcherLog, "[MemoryWatcher] Watching knowledge directory");
  return {};
}

bool KnowledgeWatcherSlot::running() const {
  std::lock_guard lock(mutex_);
  return watcher_ != nullptr;
}

}  // namespace orvane::memory
