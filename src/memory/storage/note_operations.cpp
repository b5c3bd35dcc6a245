#include "memory/storage/note_operations.h"

#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/learning_backups.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/memory_file_write.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace {

// A new file in "knowledge" named after the title. A name taken between the
// lookup and the write (another note created or renamed to it) is never
// overwritten: the next free name is tried.
Result<fs::path> create_note_file(std::string_view title, const MemoryDocument& document) {
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  for (;;) {
    auto name = unique_note_file_name(*knowledge, note_file_stem_from_title(title), std::nullopt);
    if (!name) return fail(name.error());
    auto created = create_memory_document(*knowledge / *name, document);
    if (!created) return fail(created.error());
    if (*created) return *knowledge / *name;
  }
}

Result<MemoryDocument> create_note(std::string_view title, std::string_view content, std::string_view log_line) {
  MemoryDocument document;
  document.meta.type = MemoryType::note;
  document.content = std::string(content);
  auto path = create_note_file(title, document);
  if (!path) return fail(path.error());
  auto loaded = read_memory_file(*path, MemoryType::note);
  if (!loaded) return loaded;
  log::info(kStorageLog, "{}{}", log_line, path->string());
  return loaded;
}

// A note keeps the file it was found in, whatever its name: one made outside
// the app ("index.md", "a:b.md", "projects/plan.md") is not the canonical
// name of its id, and callers load it again by the id they used. `edit`
// changes the loaded document or fails; the note as written comes back.
template <class Edit>
Result<MemoryDocument> edit_note_file(const fs::path& path, Edit edit) {
  const auto held = lock_memory_file(path);
  auto document = read_memory_file(path, MemoryType::note);
  if (!document) return document;
  if (Result<void> edited = edit(*document); !edited) return fail(edited.error());
  if (auto written = write_memory_document(path, *document); !written) return fail(written.error());
  return read_memory_file(path, MemoryType::note);
}

template <class Edit>
Result<MemoryDocument> edit_note_in_place(std::string_view id, Edit edit) {
  auto path = resolve_note_path(id);
  if (!path) return fail(path.error());
  return edit_note_file(*path, std::move(edit));
}

Result<void> replace_checked(MemoryDocument& document, std::string_view content,
                             const std::optional<std::string>& description,
                             const std::optional<std::string>& expected_revision) {
  if (auto checked = check_expected_revision(expected_revision, document.revision); !checked) return checked;
  document.content = std::string(content);
  document.meta.description = trim_string_result(description);
  return {};
}

// Where a snapshot titled `title` puts the note now at `current`: its own
// folder ("knowledge" when it has none), under the title's free name.
Result<fs::path> snapshot_target(const fs::path& current, const std::string& title) {
  fs::path folder = current.parent_path();
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  if (folder.empty()) folder = *knowledge;
  auto name = unique_note_file_name(folder, note_file_stem_from_title(title), current);
  if (!name) return fail(name.error());
  return folder / *name;
}

// Nothing when the name the note goes to changed after it was locked: look it up again.
using SnapshotSave = std::optional<Result<MemoryDocument>>;

SnapshotSave save_snapshot_held(const KnowledgeSnapshot& snapshot, const std::string& expected, const fs::path& current,
                                const std::string& title, const std::optional<fs::path>& planned) {
  auto document = read_memory_file(current, MemoryType::note);
  if (!document) return fail(document.error());
  if (expected != document->revision) return fail(std::string(kRevisionConflict));
  document->content = snapshot.content;
  document->meta.description = trim_string_result(snapshot.description);
  const std::string previous_id = document->meta.id;
  if (title.empty()) return fail("Note title cannot be empty");
  document->meta.id = document->meta.title = title;

  auto found = snapshot_target(current, title);
  if (!found) return fail(found.error());
  const fs::path target = *found;
  if (target != planned) return std::nullopt;
  // Renamed, not created anew, so the note keeps its creation time; a name
  // taken since it was found free is never overwritten. The rename comes
  // first and is undone when the write fails: a failure leaves the note as it was.
  const bool renamed = target != current;
  if (renamed) {
    if (const int failure = core::rename_no_replace(current, target))
      return fail("Failed to rename note: " + core::system_error_text(failure));
  }
  if (auto written = write_memory_document(target, *document); !written) {
    if (renamed) (void)core::rename_no_replace(target, current);
    return fail(written.error());
  }
  auto saved = read_memory_file(target, MemoryType::note);
  if (!saved) return saved;
  if (auto config_dir = core::app_config_dir()) {
    if (saved->meta.id != previous_id) {
      if (auto moved = move_knowledge_learning_history(*config_dir, previous_id, saved->meta.id); !moved)
        log::warn(kStorageLog, "[Storage] Failed to migrate knowledge learning history during rename");
    }
    // Learning's backups are named by the note's file, which the rename moved.
    if (renamed) {
      if (auto moved = move_knowledge_learning_backups(*config_dir, current.stem().string(), target.stem().string());
          !moved)
        log::warn(kStorageLog, "[Storage] Failed to move knowledge learning backups during rename: {}", moved.error());
    }
  }
  return saved;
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
  if (auto found = resolve_note_path(document.meta.id)) {
    const auto held = lock_memory_file(*found);
    return write_memory_document(*found, document);
  }
  if (auto created = create_note_file(document.meta.title, document); !created) return fail(created.error());
  return {};
}

Result<MemoryDocument> write_note_content(std::string_view id, std::string_view content) {
  if (const auto slot = core_memory_type_for_note_id(id)) {
    auto path = core_memory_path(*slot);
    if (!path) return fail(path.error());
    const auto held = lock_memory_file(*path);
    auto document = load_core_memory(*slot);
    if (!document) return document;
    document->content = std::string(content);
    if (auto saved = write_core_document(*slot, *document); !saved) return fail(saved.error());
    return load_core_memory(*slot);
  }
  return edit_note_in_place(id, [&](MemoryDocument& document) -> Result<void> {
    document.content = std::string(content);
    return {};
  });
}

Result<void> delete_memory_document(std::string_view id, const std::optional<std::string>& expected_revision) {
  if (core_memory_type_for_note_id(id))
    return fail("Cannot delete core memory file (" + std::string(id) + ")");
  if (builtin_knowledge_kind(id)) return fail("内置知识不能删除，可以清空正文");
  auto path = resolve_note_path(id);
  if (!path) return fail(path.error());
  const auto held = lock_memory_file(*path);
  if (expected_revision) {
    auto current = read_memory_file(*path, MemoryType::note);
    if (!current) return fail(current.error());
    if (auto checked = check_expected_revision(expected_revision, current->revision); !checked) return checked;
  }
  std::error_code error;
  if (fs::remove(*path, error); error) return fail("Failed to delete note: " + core::system_error_text(error));
  log::info(kStorageLog, "Deleted note: {}", path->string());
  // Copies of a deleted note kept for learning's undo would outlive it unseen.
  if (auto config_dir = core::app_config_dir()) remove_knowledge_learning_backups(*config_dir, path->stem().string());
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
  for (;;) {
    auto current = resolve_note_path(snapshot.id);
    if (!current) return fail(current.error());
    // The note's file and the one it is renamed to are both held from the
    // revision test to the write: the name is looked up first, and again
    // once held, and a name that changed in between starts over.
    std::optional<fs::path> planned;
    if (!title.empty()) {
      if (auto target = snapshot_target(*current, title)) planned = std::move(*target);
    }
    const auto held = lock_memory_files({*current, planned.value_or(*current)});
    if (!path_exists(*current)) continue;  // renamed or deleted meanwhile: look the id up again
    if (auto saved = save_snapshot_held(snapshot, expected, *current, title, planned)) return std::move(*saved);
  }
}

Result<MemoryDocument> write_memory_document_checked(std::string_view id, std::string_view content,
                                                     const std::optional<std::string>& description,
                                                     const std::optional<std::string>& expected_revision) {
  if (core_memory_type_for_note_id(id))
    return fail("Cannot set frontmatter on core memory slot (" + std::string(id) + ")");
  return edit_note_in_place(id, [&](MemoryDocument& document) {
    return replace_checked(document, content, description, expected_revision);
  });
}

Result<MemoryDocument> write_note_file_checked(const fs::path& path, std::string_view content,
                                               const std::optional<std::string>& description,
                                               const std::optional<std::string>& expected_revision) {
  return edit_note_file(path, [&](MemoryDocument& document) {
    return replace_checked(document, content, description, expected_revision);
  });
}

}  // namespace orvane::memory
