#pragma once
// The memory subsystem's part of the start-up: the setup-time migrations
// before the state is built, the knowledge watcher and the maintenance thread
// after "backend-ready".
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_handle.h"
#include "core/runtime/awaitable_flag.h"
#include "memory/watcher/knowledge_watcher.h"

namespace orvane::app {

// Managed for the application's lifetime (destroyed before the event bus).
struct MemoryServices {
  memory::KnowledgeWatcherSlot watcher;
  // Keeps "dictionary.json" and the in-memory list on the same save when saves overlap.
  std::mutex dictionary_save;
  // Cleared while the start-up maintenance has yet to seed the built-in
  // notes: the note list and reads wait for it, so a first-run page never
  // sees a profile without its "about me" note.
  core::runtime::AwaitableFlag builtin_notes_ready{true};
  // The start-up maintenance, once per start. Joined (declared last, so
  // first) when the services go, before the event bus it emits on.
  std::jthread maintenance;
};

// Registers MemoryServices, starts the watcher (a failure is logged and the
// application goes on) and then the start-up maintenance of the memory folder,
// which sets `builtin_notes_ready` when it ends.
void start_memory(AppHandle& app);

}  // namespace orvane::app
