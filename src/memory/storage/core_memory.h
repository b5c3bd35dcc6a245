#pragma once
// The four core memory files ("dictionary.md", "style.md", "user.md",
// "preference.md") directly in the memory folder, created empty on first use,
// and note ids that name a core file or a knowledge note.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "memory/storage/memory_document.h"

namespace orvane::memory {

// The slot's file in the memory folder; `note` fails ("Memory type Note does not have a fixed filename").
Result<fs::path> core_memory_path(MemoryType slot);
MemoryDocumentMeta default_core_meta(MemoryType slot);

// The slot's document; a missing file is created empty first.
Result<MemoryDocument> load_core_memory(MemoryType slot);
// Replaces the slot's text under the expected-revision test, holding the
// file's lock from the test to the rename, and returns it as read back.
Result<MemoryDocument> save_core_memory(MemoryType slot, std::string_view content,
                                        const std::optional<std::string>& expected_revision);
// The same for the slot's file at `path`, for callers that name the
// configuration directory themselves.
Result<MemoryDocument> save_core_memory_file(const fs::path& path, MemoryType slot, std::string_view content,
                                             const std::optional<std::string>& expected_revision);
// Writes without a revision test.
Result<void> write_core_document(MemoryType slot, const MemoryDocument& document);

// A style or dictionary slot id gives that core file; any other id a knowledge note.
Result<MemoryDocument> load_note(std::string_view id);

// A core-file backup "<stem>.<N>.backup.md" (N: milliseconds since the epoch):
// N and the entry's path, or nothing for any other name.
std::optional<std::pair<std::uint64_t, fs::path>> parse_core_backup_entry(std::string_view stem,
                                                                          const fs::path& entry);

}  // namespace orvane::memory
