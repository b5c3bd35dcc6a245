#pragma once
// The memory subsystem's part of the start-up: the setup-time migrations
// before the state is built, and the knowledge watcher after "backend-ready".
#include <memory>
#include <mutex>

#include "app/app_handle.h"
#include "memory/watcher/knowledge_watcher.h"

namespace orvane::app {

// Managed for the application's lifetime (destroyed before the event bus).
struct MemoryServices {
  memory::KnowledgeWatcherSlot watcher;
  // Keeps "dictionary.json" and the in-memory list on the same save when saves overlap.
  std::mutex dictionary_save;
};

// Registers MemoryServices and starts the watcher; a failure is logged and the application goes on.
void start_memory(AppHandle& app);

}  // namespace orvane::app
