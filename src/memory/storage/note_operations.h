#pragma once
// Creating, writing, renaming and deleting knowledge notes. Edits are guarded
// by the revision the caller last read (MEMORY_REVISION_CONFLICT when the file
// changed since); each write holds the note's lock (memory_file_lock.h) from
// that test to its rename. The two built-in notes cannot be deleted or
// renamed. Blocking file work; not on a runtime worker or the main thread.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "memory/storage/memory_document.h"

namespace orvane::memory {

// A new note in "knowledge" named after the title (numbered when the name is taken).
Result<MemoryDocument> create_knowledge_note(std::string_view title);
Result<MemoryDocument> create_knowledge_note_with_content(std::string_view title, std::string_view content);

// Replaces the body of a note (or of the style or dictionary core file); the description stays.
Result<MemoryDocument> write_note_content(std::string_view id, std::string_view content);

// Writes a loaded document back to its own file (core documents to their core file).
Result<void> save_memory_document(const MemoryDocument& document);

Result<void> delete_memory_document(std::string_view id, const std::optional<std::string>& expected_revision);

// Body and description replaced; when the title changes the file is renamed
// to the new title's name and the note's learning history follows it.
struct KnowledgeSnapshot {
  std::string id;
  std::string title;
  std::string content;
  std::optional<std::string> description;
  std::string expected_revision;  // required: blank fails
};
Result<MemoryDocument> save_knowledge_snapshot(const KnowledgeSnapshot& snapshot);

// Body and description of a note replaced under the expected-revision test
// (the agent's knowledge tools and `save_note_with_metadata`).
Result<MemoryDocument> write_memory_document_checked(std::string_view id, std::string_view content,
                                                     const std::optional<std::string>& description,
                                                     const std::optional<std::string>& expected_revision);
// The same for the note file at `path`, for callers that name the
// configuration directory themselves.
Result<MemoryDocument> write_note_file_checked(const fs::path& path, std::string_view content,
                                               const std::optional<std::string>& description,
                                               const std::optional<std::string>& expected_revision);

}  // namespace orvane::memory
