/*
 * Assembles the list of messages for a model call and keeps the session's checkpoint in step with
 * it. compact_chat_context runs context_step until it ends or is stopped; that step builds the
 * list, strips images, compacts, prunes and, after a compaction, stores a checkpoint. The next
 * build starts from that checkpoint instead of converting the covered messages again, or drops it
 * when it does not fit. The session is thus both input and output, and checkpoint_changed tells
 * the caller when it was altered.
 */
#include "chat/context_window.h"

#include <algorithm>
#include <unordered_set>

#include "agent/context_window.h"
#include "chat/running_chat.h"
#include "core/text.h"

namespace orvane::chat {

namespace context_window_detail {

bool has_role(const orvane::json::Value& message, std::string_view role) {
  const std::string* found = orvane::json::find_string(message, "role");
  return found && *found == role;
}

// A non-empty tool_calls array is enough even when content is null. Blank text and an empty
// content array count as nothing, while content of another non-null type counts as something.
bool says_something(const orvane::json::Value& message) {
  if (const orvane::json::Value* calls = orvane::json::find_member(message, "tool_calls"); calls && calls->is_array() && !calls->empty()) {
    return true;
  }
  const orvane::json::Value* content = orvane::json::find_member(message, "content");
  if (!content || content->is_null()) return false;
  if (content->is_string()) return !core::is_blank(content->get_ref<const std::string&>());
  if (content->is_array()) return !content->empty();
  return true;
}

void append_converted(std::vector<orvane::json::Value>& out, const ChatSession& session, std::size_t from, std::size_t to,
                      std::string_view provider, const ConvertChatMessage& convert_message) {
  // Holds pointers into session.messages, so the messages must not be added, removed or moved
  // while the loop runs.
  EarlierToolCalls calls;
  for (std::size_t i = from; i < to; ++i) {
    const ChatMessage& message = session.messages[i];
    for (auto& converted : convert_message(message, provider, calls)) out.push_back(std::move(converted));
    // A message's calls are recorded after its own conversion, so the converter sees just those of
    // messages before it in this range. If an id repeats, the later call wins.
    for (const ContentBlock& block : message.content) {
      if (const auto* call = std::get_if<ToolUseBlock>(&block)) calls.insert_or_assign(call->id, call);
    }
  }
}

boost::asio::awaitable<Result<ChatContext>> context_step(ChatSession& session, std::size_t message_limit,
                                                         const std::string& system_prompt, const std::string& model,
                                                         const std::string& provider,
                                                         const agent::CompactionSummariser& summariser,
                                                         const ConvertChatMessage& convert_message,
                                                         const core::Clock& clock) {
  const std::size_t count = std::min(message_limit, session.messages.size());
  auto [context, checkpoint_changed] =
      build_chat_context_messages(session, count, system_prompt, provider, convert_message);
  // Runs before the compaction, so the summariser works on the stripped list and a new checkpoint
  // is made from it too.
  agent::strip_processed_images(context);
  const bool compacted = co_await agent::compact_messages(context, model, summariser);
  // Has to follow the compaction, so that a pair it split is repaired, and precede the checkpoint,
  // so that the stored history is the pruned one.
  prune_unpaired_tool_calls(context);
  // With no messages there is no id to cover, and messages[count - 1] would be out of range. With
  // a limit of 10 and 6 messages, count is 6 and the checkpoint covers messages[5].
  if (compacted && count > 0) {
    ChatContextCheckpoint checkpoint{.covered_through_message_id = session.messages[count - 1].id,
                                     .created_at = unix_ms(clock),
                                     .provider = provider};
    for (const auto& message : context) {
      if (!has_role(message, "system")) checkpoint.replacement_history.push_back(message);
    }
    // Built aside and moved in whole. Nothing is awaited between the compaction and the return, so
    // a stop cannot leave a half-filled checkpoint.
    session.context_checkpoint = std::move(checkpoint);
    checkpoint_changed = true;
  }
  co_return ChatContext{std::move(context), checkpoint_changed, compacted};
}

}  // namespace context_window_detail

ConvertChatMessage chat_message_converter(const std::filesystem::path& config_dir) {
  // The directory is captured by value, so the converter may outlive the argument.
  return [config_dir](const ChatMessage& message, std::string_view provider, const EarlierToolCalls& calls) {
    return chat_message_to_wire(message, provider, config_dir, calls);
  };
}

std::pair<std::vector<orvane::json::Value>, bool> build_chat_context_messages(ChatSession& session, std::size_t count,
                                                                      std::string_view system_prompt,
                                                                      std::string_view provider,
                                                                      const ConvertChatMessage& convert_message) {
  using namespace context_window_detail;
  std::vector<orvane::json::Value> out{{{"role", "system"}, {"content", system_prompt}}};
  // Keeps the iterator arithmetic below in range when the caller asks for more messages than are
  // stored.
  count = std::min(count, session.messages.size());
  if (!session.context_checkpoint) {
    append_converted(out, session, 0, count, provider, convert_message);
    return {std::move(out), false};
  }
  const ChatContextCheckpoint& checkpoint = *session.context_checkpoint;
  // A checkpoint without a provider fits any provider; one with a provider fits only that one.
  if (count > 0 && (!checkpoint.provider || *checkpoint.provider == provider)) {
    // Searched from the end, where the covered message sits: each stored
    // message has an id of its own (a new UUID), so this is the one match.
    const auto last = session.messages.rend() - static_cast<std::ptrdiff_t>(count);
    // `last` points at messages[count - 1]. With 10 messages and a count of 6 the search runs from
    // index 5 down to 0, so a checkpoint covering message 8 is not found and is dropped below.
    const auto covered = std::find_if(last, session.messages.rend(), [&](const ChatMessage& m) {
      return m.id == checkpoint.covered_through_message_id;
    });
    if (covered != session.messages.rend()) {
      out.insert(out.end(), checkpoint.replacement_history.begin(), checkpoint.replacement_history.end());
      // The distance from a reverse iterator to rend() is its index plus one: a covered message at
      // index 3 gives 4, the first message still to convert.
      const auto after_covered = static_cast<std::size_t>(session.messages.rend() - covered);
      append_converted(out, session, after_covered, count, provider, convert_message);
      return {std::move(out), false};
    }
  }
  // `checkpoint` refers to the object destroyed here and must not be used from this point on. The
  // true flag returned below reports the removal.
  session.context_checkpoint.reset();
  append_converted(out, session, 0, count, provider, convert_message);
  return {std::move(out), true};
}

// Collects the result ids first, drops the calls without one, then drops the results whose call
// did not survive. With calls a and b and results b and c, call a and result c go and pair b
// stays.
void prune_unpaired_tool_calls(std::vector<orvane::json::Value>& messages) {
  using namespace context_window_detail;
  std::unordered_set<std::string> results;
  for (const auto& message : messages) {
    const std::string* id = orvane::json::find_string(message, "tool_call_id");
    if (has_role(message, "tool") && id) results.insert(*id);
  }
  std::unordered_set<std::string> calls;
  for (auto& message : messages) {
    if (!has_role(message, "assistant")) continue;
    const auto found = message.find("tool_calls");
    if (found == message.end() || !found->is_array()) continue;
    auto& list = found->get_ref<orvane::json::Value::array_t&>();
    std::erase_if(list, [&](const orvane::json::Value& call) {
      const std::string* id = orvane::json::find_string(call, "id");
      return !id || !results.contains(*id);
    });
    // The dereference relies on the erase above, which removed the calls without an id.
    for (const auto& call : list) calls.insert(*orvane::json::find_string(call, "id"));
  }
  std::erase_if(messages, [&](const orvane::json::Value& message) {
    if (has_role(message, "tool")) {
      const std::string* id = orvane::json::find_string(message, "tool_call_id");
      return !id || !calls.contains(*id);
    }
    // Judged after the calls were erased, so a message that held only unanswered calls goes as
    // well.
    return has_role(message, "assistant") && !says_something(message);
  });
}

boost::asio::awaitable<Result<ChatContext>> compact_chat_context(core::runtime::CancellationToken stop,
                                                                 ChatSession& session, std::size_t message_limit,
                                                                 std::string system_prompt, std::string model,
                                                                 std::string provider,
                                                                 agent::CompactionSummariser summariser,
                                                                 ConvertChatMessage convert_message,
                                                                 const core::Clock& clock) {
  // context_step takes its arguments by reference; they live in this coroutine's frame, which
  // lasts until the awaited step has ended. The session belongs to the caller and must last as
  // long.
  co_return co_await run_until_stopped<ChatContext>(
      std::move(stop), context_window_detail::context_step(session, message_limit, system_prompt, model, provider,
                                                           summariser, convert_message, clock));
}

}  // namespace orvane::chat
