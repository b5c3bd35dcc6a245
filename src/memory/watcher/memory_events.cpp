/*
 * Builds the payloads of the memory-changed event and sends them over the event bus. The emit
 * helpers each fill in a fixed source and kind and go through emit_memory_changed, which
 * serialises the payload with the field table below.
 */
#include "memory/watcher/memory_events.h"

#include <tuple>

#include "json/record.h"
#include "log/log.h"

namespace orvane::json {

template <>
struct RecordTraits<memory::MemoryChangedEvent> {
  using R = memory::MemoryChangedEvent;
  static constexpr std::string_view name = "MemoryChangedEvent";
  // An unset flag drops its key, while a false one is written: emit_knowledge_changed sends
  // knowledgeChanged true and assetsChanged false, with no degraded key.
  static constexpr auto fields = std::tuple{
      field("source", &R::source),
      field("scope", &R::scope),
      field("kind", &R::kind),
      field("degraded", &R::degraded, omit_when_absent),
      field("knowledgeChanged", &R::knowledge_changed, omit_when_absent),
      field("assetsChanged", &R::assets_changed, omit_when_absent),
  };
};

}  // namespace orvane::json

namespace orvane::memory {

Result<void> emit_memory_changed(core::EventBus& events, const MemoryChangedEvent& payload) {
  // The callable holds the payload by reference, so it is valid only while the payload lives.
  return events.emit(std::nullopt, kMemoryChangedEvent,
                     [&payload]() -> Result<std::string> { return json::write_compact(payload); });
}

void emit_knowledge_invalidation(core::EventBus& events, bool degraded, bool knowledge_changed, bool assets_changed) {
  auto emitted =
      emit_memory_changed(events, {"filesystem", "knowledge", "rescan", degraded, knowledge_changed, assets_changed});
  if (!emitted) {
    log::warn("orvane_desktop_lib::memory::watcher", "[MemoryWatcher] Failed to emit knowledge invalidation: {}",
              emitted.error());
  }
}

void emit_knowledge_changed(core::EventBus& events) {
  (void)emit_memory_changed(events, {"app", "knowledge", "changed", std::nullopt, true, false});
}

void emit_core_memory_changed(core::EventBus& events, MemoryType slot) {
  // Every slot other than dictionary and style is reported as "memory".
  const char* scope = slot == MemoryType::dictionary ? "dictionary" : slot == MemoryType::style ? "style" : "memory";
  (void)emit_memory_changed(events, {"app", scope, "changed", std::nullopt, std::nullopt, std::nullopt});
}

}  // namespace orvane::memory
