#include "memory/storage/note_operations.h"

#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/memory_file_write.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace {

Result<MemoryDocument> create_note(std::string_view title, std::string_view content, std::string_view log_line) {
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  auto name = unique_note_file_name(*knowledge, note_file_stem_from_title(title), std::nullopt);
  if (!name) return fail(name.error());
  const fs::path path = *knowledge / *name;
  MemoryDocument document;
  document.meta.type = MemoryType::note;
  document.content = std::string(content);
  if (auto written = write_memory_document(path, document); !written) return fail(written.error());
  auto loaded = read_memory_file(path, MemoryType::note);
  if (!loaded) return loaded;
  log::info(kStorageLog, "{}{}", log_line, path.string());
  return loaded;
}

// Puts the rendered document at `target` in place of `current`. The old file
// goes only once the new one stands, so a failure leaves the note as it was.
Result<void> move_note_file(const fs::path& current, const fs::path& target, const MemoryDocument& document) {
  if (auto created = create_file_atomically(target, memory_document_text(document)); !created)
    return fail("Failed to rename note: " + created.error());
  std::error_code error;
  if (fs::remove(current, error); error) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return fail("Failed to rename note: " + core::system_error_text(error));
  }
  return {};
}

}  // namespace

Result<MemoryDocument> create_knowledge_note(std::string_view title) {
  return create_note(title, {}, "Created new note: ");
}

Result<MemoryDocument> create_knowledge_note_with_content(std::string_view title, std::string_view content) {
  return create_note(title, content, "Created new note with content: ");
}

Result<void> save_memory_document(const MemoryDocument& document) {
  if (document.meta.type != MemoryType::note) return write_core_document(document.meta.type, document);
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  const std::string stem = note_file_stem_from_title(document.meta.title);
  fs::path folder = *knowledge;
  std::optional<fs::path> current;
  if (auto found = resolve_note_path(document.meta.id)) {
    folder = found->parent_path();
    current = std::move(*found);
  }
  auto name = unique_note_file_name(folder, stem, current);
  if (!name) return fail(name.error());
  return write_memory_document(folder / *name, document);
}

Result<MemoryDocument> write_note_content(std::string_view id, std::string_view content) {
  auto document = load_note(id);
  if (!document) return document;
  document->content = std::string(content);
  if (auto saved = save_memory_document(*document); !saved) return fail(saved.error());
  return load_note(document->meta.id);
}

Result<void> delete_memory_document(std::string_view id, const std::optional<std::string>& expected_revision) {
  if (core_memory_type_for_note_id(id))
    return fail("Cannot delete core memory file (" + std::string(id) + ")");
  if (builtin_knowledge_kind(id)) return fail("内置知识不能删除，可以清空正文");
  auto path = resolve_note_path(id);
  if (!path) return fail(path.error());
  if (expected_revision) {
    auto current = read_memory_file(*path, MemoryType::note);
    if (!current) return fail(current.error());
    if (auto checked = check_expected_revision(expected_revision, current->revision); !checked) return checked;
  }
  std::error_code error;
  if (fs::remove(*path, error); error) return fail("Failed to delete note: " + core::system_error_text(error));
  log::info(kStorageLog, "Deleted note: {}", path->string());
  return {};
}

Result<MemoryDocument> save_knowledge_snapshot(const KnowledgeSnapshot& snapshot) {
  const std::string expected(core::trim_white_space(snapshot.expected_revision));
  if (expected.empty()) return fail(std::string(kRevisionConflict));
  if (core_memory_type_for_note_id(snapshot.id))
    return fail("Cannot save knowledge snapshot for core memory slot (" + snapshot.id + ")");
  const std::string title(core::trim_white_space(snapshot.title));
  if (const auto builtin = builtin_knowledge_kind(snapshot.id); builtin && title != builtin_knowledge_title(*builtin))
    return fail("内置知识的名称不能修改");
  auto document = load_note(snapshot.id);
  if (!document) return document;
  if (expected != document->revision) return fail(std::string(kRevisionConflict));
  document->content = snapshot.content;
  document->meta.description = trim_string_result(snapshot.description);
  const std::string previous_id = document->meta.id;
  auto current = resolve_note_path(previous_id);
  if (!current) return fail(current.error());
  if (title.empty()) return fail("Note title cannot be empty");
  document->meta.id = document->meta.title = title;

  fs::path folder = current->parent_path();
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  if (folder.empty()) folder = *knowledge;
  auto name = unique_note_file_name(folder, note_file_stem_from_title(title), *current);
  if (!name) return fail(name.error());
  const fs::path target = folder / *name;
  if (target == *current) {
    if (auto written = write_memory_document(*current, *document); !written) return fail(written.error());
  } else if (auto moved = move_note_file(*current, target, *document); !moved) {
    return fail(moved.error());
  }
  auto saved = read_memory_file(target, MemoryType::note);
  if (!saved) return saved;
  if (saved->meta.id != previous_id) {
    if (auto config_dir = core::app_config_dir()) {
      if (auto moved = move_knowledge_learning_history(*config_dir, previous_id, saved->meta.id); !moved)
        log::warn(kStorageLog, "[Storage] Failed to migrate knowledge learning history during rename");
    }
  }
  return saved;
}

Result<MemoryDocument> write_memory_document_checked(std::string_view id, std::string_view content,
                                                     const std::optional<std::string>& description,
                                                     const std::optional<std::string>& expected_revision) {
  if (core_memory_type_for_note_id(id))
    return fail("Cannot set frontmatter on core memory slot (" + std::string(id) + ")");
  auto document = load_note(id);
  if (!document) return document;
  if (auto checked = check_expected_revision(expected_revision, document->revision); !checked)
    return fail(checked.error());
  document->content = std::string(content);
  document->meta.description = trim_string_result(description);
  if (auto saved = save_memory_document(*document); !saved) return fail(saved.error());
  return load_note(document->meta.id);
}

}  // namespace orvane::memory
