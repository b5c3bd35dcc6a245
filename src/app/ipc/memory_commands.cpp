#include "app/ipc/memory_commands.h"

#include "app/log_target.h"
#include "app/startup/memory_startup.h"
#include "config/dictionary/dictionary_entry_json.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/listing.h"
#include "memory/storage/memory_dirs.h"
#include "memory/storage/memory_document_json.h"
#include "memory/storage/note_operations.h"
#include "memory/storage/user_dictionary_file.h"
#include "memory/watcher/memory_events.h"

namespace orvane::app::ipc {

namespace {

// Memory files are read and written on the blocking pool; the answer is the
// document as text, its keys in their declared order.
template <class F>
Task<Answer<memory::MemoryDocument>> document_answer(F operation) {
  auto document = co_await core::runtime::spawn_blocking(std::move(operation));
  if (!document) co_return fail(document.error());
  co_return platform::CommandOutput::json_text(memory::document_json_text(*document));
}

// A note command: after a success "memory-changed" tells the pages that notes changed.
template <class F>
Task<Answer<memory::MemoryDocument>> note_change(CommandCall& call, F operation) {
  auto answer = co_await document_answer(std::move(operation));
  if (answer) memory::emit_knowledge_changed(call.app().events);
  co_return answer;
}

Result<memory::LearningHistoryTarget> learning_history_target(const std::string& target,
                                                              const std::optional<std::string>& title) {
  if (target == "dictionary") return memory::LearningHistoryDictionary{};
  if (target == "me") return memory::LearningHistoryMe{};
  if (target != "knowledge") return fail("未知的记忆写入历史类型");
  const std::string trimmed(core::trim_white_space(title.value_or("")));
  if (trimmed.empty()) return fail("知识库写入历史缺少名称");
  return memory::LearningHistoryKnowledge{trimmed};
}

// The start-up seeds the built-in notes on its own thread; until it has,
// a listing or read would miss them (nothing to wait for without the memory services).
boost::asio::awaitable<void> builtin_notes_seeded(CommandCall& call) {
  if (auto services = call.app().states.memory.get()) co_await services->builtin_notes_ready.wait_set();
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<memory::MemoryDocument>> get_core_memory(CommandCall, MemoryTypeArgs args) {
  auto job = [slot = args.memory_type] { return memory::load_core_memory(slot); };
  co_return co_await document_answer(std::move(job));
}

Task<Answer<memory::MemoryDocument>> save_core_memory_content(CommandCall call, CoreMemoryArgs args) {
  const memory::MemoryType slot = args.memory_type;
  auto job = [slot, content = std::move(args.content), expected = std::move(args.expected_revision)] {
    return memory::save_core_memory(slot, content, expected);
  };
  auto answer = co_await document_answer(std::move(job));
  if (answer) memory::emit_core_memory_changed(call.app().events, slot);
  co_return answer;
}

Task<Answer<memory::MemoryDocument>> get_note(CommandCall call, IdArgs args) {
  co_await builtin_notes_seeded(call);
  auto job = [id = std::move(args.id)] { return memory::load_note(id); };
  co_return co_await document_answer(std::move(job));
}

Task<Answer<std::vector<memory::KnowledgeNoteSummary>>> list_notes(CommandCall call) {
  co_await builtin_notes_seeded(call);
  auto job = [] { return memory::list_memory_documents(); };
  auto summaries = co_await core::runtime::spawn_blocking(std::move(job));
  if (!summaries) co_return fail(summaries.error());
  co_return platform::CommandOutput::json_text(memory::summaries_json_text(*summaries));
}

Task<Answer<memory::MemoryDocument>> create_note(CommandCall call, TitleArgs args) {
  auto job = [title = std::move(args.title)] { return memory::create_knowledge_note(title); };
  co_return co_await note_change(call, std::move(job));
}

Task<Answer<memory::MemoryDocument>> save_note_content(CommandCall call, NoteContentArgs args) {
  auto job = [id = std::move(args.id), content = std::move(args.content)] {
    return memory::write_note_content(id, content);
  };
  co_return co_await note_change(call, std::move(job));
}

Task<Answer<memory::MemoryDocument>> save_note_with_metadata(CommandCall call, NoteMetadataArgs args) {
  auto job = [args = std::move(args)] {
    return memory::write_memory_document_checked(args.id, args.content, args.description, args.expected_revision);
  };
  co_return co_await note_change(call, std::move(job));
}

Task<Answer<memory::MemoryDocument>> save_knowledge_note_snapshot(CommandCall call, NoteSnapshotArgs args) {
  memory::KnowledgeSnapshot snapshot{std::move(args.id), std::move(args.title), std::move(args.content),
                                     std::move(args.description), std::move(args.expected_revision)};
  auto job = [snapshot = std::move(snapshot)] { return memory::save_knowledge_snapshot(snapshot); };
  co_return co_await note_change(call, std::move(job));
}

Task<void> delete_note(CommandCall call, DeleteNoteArgs args) {
  auto job = [args = std::move(args)] { return memory::delete_memory_document(args.id, args.expected_revision); };
  auto deleted = co_await core::runtime::spawn_blocking(std::move(job));
  if (!deleted) co_return fail(deleted.error());
  memory::emit_knowledge_changed(call.app().events);
  co_return Result<void>();
}

Task<Answer<std::vector<config::DictionaryEntry>>> get_user_dictionary(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return platform::CommandOutput::json_text(::orvane::json::write_compact((*state)->dictionary->get()));
}

Task<void> save_user_dictionary(CommandCall call, DictionaryArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto services = call.managed(&ManagedStates::memory, "state");
  if (!services) co_return fail(services.error());
  auto job = [state = *state, services = *services, entries = std::move(args.entries)]() mutable -> Result<void> {
    std::lock_guard save(services->dictionary_save);
    if (auto written = memory::write_user_dictionary_file(entries); !written) return fail(written.error());
    state->dictionary->set(std::move(entries));
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

Task<void> open_memory_dir(CommandCall call, MemoryDirArgs args) {
  auto job = [&app = call.app(), target = std::move(args.target)]() -> Result<void> {
    auto folder = memory::memory_dir_for_target(target);
    if (!folder) return fail(folder.error());
    log::info(kLogTarget, "Opening memory directory: \"{}\"", folder->string());
    if (auto opened = app.opener.open_path(*folder); !opened)
      return fail("Failed to open memory directory: " + opened.error());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

Task<Answer<std::vector<memory::LearningHistoryRecord>>> list_memory_learning_history(CommandCall,
                                                                                       LearningHistoryArgs args) {
  auto job = [args = std::move(args)]() -> Result<Answer<std::vector<memory::LearningHistoryRecord>>> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    auto history_target = learning_history_target(args.target, args.title);
    if (!history_target) return fail(history_target.error());
    auto records = memory::read_learning_history(*config_dir, *history_target);
    if (!records) return fail(records.error());
    return platform::CommandOutput::json_text(memory::learning_history_json_text(*records));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
