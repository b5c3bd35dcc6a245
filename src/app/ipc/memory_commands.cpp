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

using json = nlohmann::json;

// Memory files are read and written on the blocking pool; the answer is the
// document as text, its keys in their declared order.
template <class F>
boost::asio::awaitable<Result<platform::CommandOutput>> document_answer(F operation) {
  auto document = co_await core::runtime::spawn_blocking(std::move(operation));
  if (!document) co_return fail(document.error());
  co_return platform::CommandOutput::json_text(memory::document_json_text(*document));
}

// A note command: after a success "memory-changed" tells the pages that notes changed.
template <class F>
boost::asio::awaitable<Result<platform::CommandOutput>> note_change(CommandCall& call, F operation) {
  auto answer = co_await document_answer(std::move(operation));
  if (answer) memory::emit_knowledge_changed(call.app().events);
  co_return answer;
}

Result<memory::LearningHistoryTarget> learning_history_target(const std::string& target,
                                                              const std::optional<std::string>& title) {
  if (target == "dictionary") return memory::LearningHistoryDictionary{};
  if (target == "me") return memory::LearningHistoryMe{};
  if (target != "knowledge") return fail("未知的记忆写入历史类型");
  const std::string_view trimmed = core::trim_white_space(title.value_or(""));
  if (trimmed.empty()) return fail("知识库写入历史缺少名称");
  return memory::LearningHistoryKnowledge{std::string(trimmed)};
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask get_core_memory(CommandCall call) {
  auto slot = call.arg<memory::MemoryType>("memoryType");
  if (!slot) co_return fail(slot.error());
  auto job = [slot = *slot] { return memory::load_core_memory(slot); };
  co_return co_await document_answer(std::move(job));
}

platform::CommandTask save_core_memory_content(CommandCall call) {
  auto slot = call.arg<memory::MemoryType>("memoryType");
  if (!slot) co_return fail(slot.error());
  auto content = call.arg<std::string>("content");
  if (!content) co_return fail(content.error());
  auto expected = call.optional_arg<std::string>("expectedRevision");
  if (!expected) co_return fail(expected.error());
  auto job = [slot = *slot, content = std::move(*content), expected = std::move(*expected)] {
    return memory::save_core_memory(slot, content, expected);
  };
  auto answer = co_await document_answer(std::move(job));
  if (answer) memory::emit_core_memory_changed(call.app().events, *slot);
  co_return answer;
}

platform::CommandTask get_note(CommandCall call) {
  auto id = call.arg<std::string>("id");
  if (!id) co_return fail(id.error());
  auto job = [id = std::move(*id)] { return memory::load_note(id); };
  co_return co_await document_answer(std::move(job));
}

platform::CommandTask list_notes(CommandCall) {
  auto job = [] { return memory::list_memory_documents(); };
  auto summaries = co_await core::runtime::spawn_blocking(std::move(job));
  if (!summaries) co_return fail(summaries.error());
  co_return platform::CommandOutput::json_text(memory::summaries_json_text(*summaries));
}

platform::CommandTask create_note(CommandCall call) {
  auto title = call.arg<std::string>("title");
  if (!title) co_return fail(title.error());
  auto job = [title = std::move(*title)] { return memory::create_knowledge_note(title); };
  co_return co_await note_change(call, std::move(job));
}

platform::CommandTask save_note_content(CommandCall call) {
  auto id = call.arg<std::string>("id");
  if (!id) co_return fail(id.error());
  auto content = call.arg<std::string>("content");
  if (!content) co_return fail(content.error());
  auto job = [id = std::move(*id), content = std::move(*content)] { return memory::write_note_content(id, content); };
  co_return co_await note_change(call, std::move(job));
}

platform::CommandTask save_note_with_metadata(CommandCall call) {
  auto id = call.arg<std::string>("id");
  if (!id) co_return fail(id.error());
  auto content = call.arg<std::string>("content");
  if (!content) co_return fail(content.error());
  auto description = call.optional_arg<std::string>("description");
  if (!description) co_return fail(description.error());
  auto expected = call.optional_arg<std::string>("expectedRevision");
  if (!expected) co_return fail(expected.error());
  auto job = [id = std::move(*id), content = std::move(*content), description = std::move(*description),
              expected = std::move(*expected)] {
    return memory::write_memory_document_checked(id, content, description, expected);
  };
  co_return co_await note_change(call, std::move(job));
}

platform::CommandTask save_knowledge_note_snapshot(CommandCall call) {
  memory::KnowledgeSnapshot snapshot;
  for (auto [key, out] : {std::pair{"id", &snapshot.id}, std::pair{"title", &snapshot.title},
                          std::pair{"content", &snapshot.content}, std::pair{"expectedRevision", &snapshot.expected_revision}}) {
    auto value = call.arg<std::string>(key);
    if (!value) co_return fail(value.error());
    *out = std::move(*value);
  }
  auto description = call.optional_arg<std::string>("description");
  if (!description) co_return fail(description.error());
  snapshot.description = std::move(*description);
  auto job = [snapshot = std::move(snapshot)] { return memory::save_knowledge_snapshot(snapshot); };
  co_return co_await note_change(call, std::move(job));
}

platform::CommandTask delete_note(CommandCall call) {
  auto id = call.arg<std::string>("id");
  if (!id) co_return fail(id.error());
  auto expected = call.optional_arg<std::string>("expectedRevision");
  if (!expected) co_return fail(expected.error());
  auto job = [id = std::move(*id), expected = std::move(*expected)] {
    return memory::delete_memory_document(id, expected);
  };
  auto deleted = co_await core::runtime::spawn_blocking(std::move(job));
  if (!deleted) co_return fail(deleted.error());
  memory::emit_knowledge_changed(call.app().events);
  co_return json(nullptr);
}

platform::CommandTask get_user_dictionary(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return platform::CommandOutput::json_text(::orvane::json::write_compact((*state)->dictionary->get()));
}

platform::CommandTask save_user_dictionary(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto services = call.managed(&ManagedStates::memory, "state");
  if (!services) co_return fail(services.error());
  auto entries = call.arg<std::vector<config::DictionaryEntry>>("entries");
  if (!entries) co_return fail(entries.error());
  auto job = [state = *state, services = *services, entries = std::move(*entries)]() mutable -> Result<json> {
    std::lock_guard save(services->dictionary_save);
    if (auto written = memory::write_user_dictionary_file(entries); !written) return fail(written.error());
    state->dictionary->set(std::move(entries));
    return json(nullptr);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

platform::CommandTask open_memory_dir(CommandCall call) {
  auto target = call.optional_arg<std::string>("target");
  if (!target) co_return fail(target.error());
  auto job = [&app = call.app(), target = std::move(*target)]() -> Result<json> {
    auto folder = memory::memory_dir_for_target(target);
    if (!folder) return fail(folder.error());
    log::info(kLogTarget, "Opening memory directory: \"{}\"", folder->string());
    if (auto opened = app.opener.open_path(*folder); !opened)
      return fail("Failed to open memory directory: " + opened.error());
    return json(nullptr);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

platform::CommandTask list_memory_learning_history(CommandCall call) {
  auto target = call.arg<std::string>("target");
  if (!target) co_return fail(target.error());
  auto title = call.optional_arg<std::string>("title");
  if (!title) co_return fail(title.error());
  auto job = [target = std::move(*target), title = std::move(*title)]() -> Result<platform::CommandOutput> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    auto history_target = learning_history_target(target, title);
    if (!history_target) return fail(history_target.error());
    auto records = memory::read_learning_history(*config_dir, *history_target);
    if (!records) return fail(records.error());
    return platform::CommandOutput::json_text(memory::learning_history_json_text(*records));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
