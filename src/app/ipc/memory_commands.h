#pragma once
// The memory centre's commands: the core memory files, knowledge notes, the
// user dictionary, the memory folders and the learning history.
#include <optional>
#include <string>
#include <vector>

#include "app/ipc/common_args.h"
#include "app/ipc/typed_command.h"
#include "config/dictionary/dictionary_entry_json.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/listing.h"
#include "memory/storage/memory_document_json.h"

namespace orvane::app::ipc {

struct MemoryTypeArgs {
  memory::MemoryType memory_type = memory::MemoryType::note;
  static constexpr auto fields() { return std::tuple{arg_field("memoryType", &MemoryTypeArgs::memory_type)}; }
};
struct CoreMemoryArgs {
  memory::MemoryType memory_type = memory::MemoryType::note;
  std::string content;
  std::optional<std::string> expected_revision;
  static constexpr auto fields() {
    return std::tuple{arg_field("memoryType", &CoreMemoryArgs::memory_type),
                      arg_field("content", &CoreMemoryArgs::content),
                      arg_field("expectedRevision", &CoreMemoryArgs::expected_revision)};
  }
};
struct TitleArgs {
  std::string title;
  static constexpr auto fields() { return std::tuple{arg_field("title", &TitleArgs::title)}; }
};
struct NoteContentArgs {
  std::string id;
  std::string content;
  static constexpr auto fields() {
    return std::tuple{arg_field("id", &NoteContentArgs::id), arg_field("content", &NoteContentArgs::content)};
  }
};
struct NoteMetadataArgs {
  std::string id;
  std::string content;
  std::optional<std::string> description;
  std::optional<std::string> expected_revision;
  static constexpr auto fields() {
    return std::tuple{arg_field("id", &NoteMetadataArgs::id), arg_field("content", &NoteMetadataArgs::content),
                      arg_field("description", &NoteMetadataArgs::description),
                      arg_field("expectedRevision", &NoteMetadataArgs::expected_revision)};
  }
};
struct NoteSnapshotArgs {
  std::string id;
  std::string title;
  std::string content;
  std::string expected_revision;
  std::optional<std::string> description;
  static constexpr auto fields() {
    return std::tuple{arg_field("id", &NoteSnapshotArgs::id), arg_field("title", &NoteSnapshotArgs::title),
                      arg_field("content", &NoteSnapshotArgs::content),
                      arg_field("expectedRevision", &NoteSnapshotArgs::expected_revision),
                      arg_field("description", &NoteSnapshotArgs::description)};
  }
};
struct DeleteNoteArgs {
  std::string id;
  std::optional<std::string> expected_revision;
  static constexpr auto fields() {
    return std::tuple{arg_field("id", &DeleteNoteArgs::id),
                      arg_field("expectedRevision", &DeleteNoteArgs::expected_revision)};
  }
};
struct DictionaryArgs {
  std::vector<config::DictionaryEntry> entries;
  static constexpr auto fields() { return std::tuple{arg_field("entries", &DictionaryArgs::entries)}; }
};
// "root", "memory", "knowledge" or "assets"; absent: the root.
struct MemoryDirArgs {
  std::optional<std::string> target;
  static constexpr auto fields() { return std::tuple{arg_field("target", &MemoryDirArgs::target)}; }
};
// "dictionary", "me" or "knowledge" (with the note's title).
struct LearningHistoryArgs {
  std::string target;
  std::optional<std::string> title;
  static constexpr auto fields() {
    return std::tuple{arg_field("target", &LearningHistoryArgs::target),
                      arg_field("title", &LearningHistoryArgs::title)};
  }
};

Task<Answer<memory::MemoryDocument>> get_core_memory(CommandCall call, MemoryTypeArgs args);
Task<Answer<memory::MemoryDocument>> save_core_memory_content(CommandCall call, CoreMemoryArgs args);
Task<Answer<memory::MemoryDocument>> get_note(CommandCall call, IdArgs args);
Task<Answer<std::vector<memory::KnowledgeNoteSummary>>> list_notes(CommandCall call);
Task<Answer<memory::MemoryDocument>> create_note(CommandCall call, TitleArgs args);
Task<Answer<memory::MemoryDocument>> save_note_content(CommandCall call, NoteContentArgs args);
Task<Answer<memory::MemoryDocument>> save_note_with_metadata(CommandCall call, NoteMetadataArgs args);
Task<Answer<memory::MemoryDocument>> save_knowledge_note_snapshot(CommandCall call, NoteSnapshotArgs args);
Task<void> delete_note(CommandCall call, DeleteNoteArgs args);
Task<Answer<std::vector<config::DictionaryEntry>>> get_user_dictionary(CommandCall call);
Task<void> save_user_dictionary(CommandCall call, DictionaryArgs args);
Task<void> open_memory_dir(CommandCall call, MemoryDirArgs args);
Task<Answer<std::vector<memory::LearningHistoryRecord>>> list_memory_learning_history(CommandCall call,
                                                                                       LearningHistoryArgs args);

}  // namespace orvane::app::ipc
