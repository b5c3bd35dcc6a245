/*
 * Loads one core memory file on each call and returns its text. A failed load is logged as a
 * warning and gives an empty string, which callers cannot tell from an empty file.
 */
#include "memory/dictation_memory.h"

#include "log/log.h"
#include "memory/storage/core_memory.h"

namespace orvane::memory {

namespace {

std::string core_text(MemoryType slot) {
  auto document = load_core_memory(slot);
  if (!document) {
    log::warn("orvane_desktop_lib::memory", "[Memory] Failed to load {}: {}", core_file_name(slot), document.error());
    return {};
  }
  return std::move(document->content);
}

}  // namespace

std::string dictionary_text() { return core_text(MemoryType::dictionary); }

std::string style_text() { return core_text(MemoryType::style); }

}  // namespace orvane::memory
