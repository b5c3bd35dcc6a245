/*
 * Gives each core memory slot one file in the memory folder and routes loads, saves and plain
 * writes through it. Loading creates a missing file from the default metadata, then reads whatever
 * stands on disk. Saving reads, tests the revision, writes and reads back under one file lock, and
 * a plain write takes the same lock. Note ids are sorted here too: those that name a core slot go
 * to the core loader, the others to a knowledge note's path.
 */
#include "memory/storage/core_memory.h"

#include <charconv>

#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace {

// Looks at a link itself, not at its target, so a dangling link counts as present and gets no
// default file.
bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

}  // namespace

Result<fs::path> core_memory_path(MemoryType slot) {
  auto memory_dir = ensure_memory_dir();
  if (!memory_dir) return memory_dir;
  if (slot == MemoryType::note) return fail("Memory type Note does not have a fixed filename");
  return *memory_dir / core_file_name(slot);
}

MemoryDocumentMeta default_core_meta(MemoryType slot) {
  MemoryDocumentMeta meta;
  // The id is the file name without its extension: "style.md" gives "style".
  meta.id = fs::path(core_file_name(slot)).stem().string();
  meta.title = std::string(memory_type_label(slot));
  meta.type = slot;
  meta.created_at = meta.updated_at = utc_now();
  return meta;
}

Result<MemoryDocument> load_core_memory(MemoryType slot) {
  auto path = core_memory_path(slot);
  if (!path) return fail(path.error());
  if (!file_exists(*path)) {
    // Created only where nothing is: a save that made the file meanwhile stays.
    auto created = create_memory_document(*path, MemoryDocument{default_core_meta(slot), {}, {}});
    if (!created) return fail(created.error());
    if (*created) log::info(kStorageLog, "Created default core memory file: {}", path->string());
  }
  return read_memory_file(*path, slot);
}

Result<MemoryDocument> save_core_memory(MemoryType slot, std::string_view content,
                                        const std::optional<std::string>& expected_revision) {
  auto path = core_memory_path(slot);
  if (!path) return fail(path.error());
  return save_core_memory_file(*path, slot, content, expected_revision);
}

Result<MemoryDocument> save_core_memory_file(const fs::path& path, MemoryType slot, std::string_view content,
                                             const std::optional<std::string>& expected_revision) {
  // Taken before the read: with a later lock, another save could land between the revision test
  // and the write and be lost.
  const auto held = lock_memory_file(path);
  MemoryDocument current{default_core_meta(slot), {}, {}};
  if (file_exists(path)) {
    auto read = read_memory_file(path, slot);
    // A present file that cannot be read ends the save; going on would replace it with default
    // metadata.
    if (!read) return read;
    current = std::move(*read);
  }
  if (auto checked = check_expected_revision(expected_revision, current.revision); !checked) return fail(checked.error());
  // Id, title and creation time stay as read; just the text and the update time change.
  current.content = std::string(content);
  current.meta.updated_at = utc_now();
  if (auto written = write_memory_document(path, current); !written) return fail(written.error());
  return read_memory_file(path, slot);
}

Result<void> write_core_document(MemoryType slot, const MemoryDocument& document) {
  auto path = core_memory_path(slot);
  if (!path) return fail(path.error());
  const auto held = lock_memory_file(*path);
  return write_memory_document(*path, document);
}

Result<MemoryDocument> load_note(std::string_view id) {
  if (const auto slot = core_memory_type_for_note_id(id)) return load_core_memory(*slot);
  auto path = resolve_note_path(id);
  if (!path) return fail(path.error());
  return read_memory_file(*path, MemoryType::note);
}

std::optional<std::pair<std::uint64_t, fs::path>> parse_core_backup_entry(std::string_view stem,
                                                                          const fs::path& entry) {
  const std::string name = entry.filename().string();
  if (!core::checked_utf8(name)) return std::nullopt;
  const std::string prefix = std::string(stem) + ".";
  constexpr std::string_view kSuffix = ".backup.md";
  std::string_view rest = name;
  if (!rest.starts_with(prefix) || rest.size() < 10 || !rest.ends_with(kSuffix)) return std::nullopt;
  while (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
  // Tested again because prefix and suffix can share a dot: "style.backup.md" passes the first
  // test for stem "style", but with "style." taken off only "backup.md" is left, which holds no
  // number.
  if (rest.size() < kSuffix.size() || !rest.ends_with(kSuffix)) return std::nullopt;
  rest.remove_suffix(kSuffix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // A number too large for 64 bits makes the name no backup rather than a wrapped value.
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return std::pair{number, entry};
}

}  // namespace orvane::memory
