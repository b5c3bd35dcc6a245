#pragma once
// "memory-changed", the one event that tells the front end to reload memory
// documents. The watcher sends every key; the system's own writers send only
// the keys they know (a receiver treats a missing key as absent, not false).
#include <optional>
#include <string>

#include "core/events.h"
#include "memory/storage/memory_document.h"

namespace orvane::memory {

inline constexpr std::string_view kMemoryChangedEvent = "memory-changed";

struct MemoryChangedEvent {
  std::string source;  // "filesystem" (the watcher) or "app"
  std::string scope;   // "knowledge", "dictionary", "style" or "memory"
  std::string kind;    // "rescan" or "changed"
  std::optional<bool> degraded;
  std::optional<bool> knowledge_changed;
  std::optional<bool> assets_changed;
};

// Sends the payload as a compact object with its keys in declared order.
Result<void> emit_memory_changed(core::EventBus& events, const MemoryChangedEvent& payload);

// The watcher's event; a failure is logged.
void emit_knowledge_invalidation(core::EventBus& events, bool degraded, bool knowledge_changed, bool assets_changed);
// After a note command changed notes; a failure is ignored.
void emit_knowledge_changed(core::EventBus& events);
// After a core file was saved: scope "dictionary", "style" or "memory"; a failure is ignored.
void emit_core_memory_changed(core::EventBus& events, MemoryType slot);

}  // namespace orvane::memory
