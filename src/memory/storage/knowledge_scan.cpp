/*
 * Finds a note by comparing file names in the knowledge folder first and then in the memory
 * folder, without opening any file.
 */
#include "memory/storage/knowledge_scan.h"

#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace {

bool folder_has_note_titled(const fs::path& folder, std::string_view title) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    // Kept apart from the loop's own error, so an entry whose type cannot be read is skipped and
    // the search goes on.
    std::error_code type_error;
    if (!it->is_regular_file(type_error) || !is_knowledge_note_path(it->path())) continue;
    if (it->path().stem().native() == title) return true;
  }
  return false;
}

}  // namespace

bool note_title_exists(std::string_view title) {
  auto memory_dir = ensure_memory_dir();
  if (!memory_dir) return false;
  return folder_has_note_titled(*memory_dir / "knowledge", title) || folder_has_note_titled(*memory_dir, title);
}

}  // namespace orvane::memory
