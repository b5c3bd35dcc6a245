/*
 * Keeps tool calls and their results paired in a transcript, because chat APIs reject a request in
 * which one lacks the other. The repair drops results that no call asked for, then removes empty
 * messages, then adds placeholder results for unanswered calls; each step relies on the one
 * before. Missing image files are replaced by text in a separate pass. Further functions append
 * fresh results to the session and save it, or filter tool calls in request JSON, and the repair
 * functions returning bool report whether they changed anything.
 */
#include "chat/transcript_repair.h"

#include <algorithm>

#include "chat/log_target.h"
#include "chat/session_store.h"
#include "chat/stored_images.h"
#include "core/uuid.h"
#include "log/log.h"

namespace orvane::chat {

namespace transcript_repair {

// The final true marks the result as an error, which user_to_wire shows to the model as an
// "[Error] " prefix.
ContentBlock placeholder(const std::string& tool_use_id, std::string_view text) {
  return ToolResultBlock{tool_use_id, std::string(text), true};
}

// Tool results are stored under the user role, which is where answer_unanswered_calls looks for
// them.
ChatMessage tool_result_message(std::vector<ContentBlock> results, const core::Clock& clock) {
  return ChatMessage{core::uuid_v4(), ChatRole::user, std::move(results), std::nullopt, std::nullopt,
                     unix_ms(clock), std::nullopt, std::nullopt};
}

std::vector<std::string> tool_use_ids(const ChatMessage& message) {
  std::vector<std::string> ids;
  for (const auto& block : message.content) {
    if (const auto* call = std::get_if<ToolUseBlock>(&block)) ids.push_back(call->id);
  }
  return ids;
}

// A result stays if its id was called anywhere in the transcript; its position is not checked.
// Messages emptied here are left in the list for the caller to remove.
bool drop_orphan_tool_results(std::vector<ChatMessage>& messages, const std::set<std::string, std::less<>>& known) {
  std::size_t dropped = 0;
  for (auto& message : messages) {
    if (message.role != ChatRole::user) continue;
    std::erase_if(message.content, [&](const ContentBlock& block) {
      const auto* result = std::get_if<ToolResultBlock>(&block);
      if (!result || known.contains(result->tool_use_id)) return false;
      log::warn(kLogTarget, "[Chat:repair] Dropped orphan tool_result tool_use_id={}", result->tool_use_id);
      ++dropped;
      return true;
    });
  }
  if (dropped > 0) log::warn(kLogTarget, "[Chat:repair] Dropped {} orphan tool_result entries", dropped);
  return dropped > 0;
}

// Only the message right after the calls counts as their answer. With calls a and b and a next
// user message answering a, a placeholder for b joins that message. If an assistant message or the
// end of the list follows, a new user message is inserted.
bool answer_unanswered_calls(std::vector<ChatMessage>& messages, const PlaceholderMaker& make_placeholder,
                             const core::Clock& clock) {
  bool answered_any = false;
  std::size_t i = 0;
  while (i < messages.size()) {
    if (messages[i].role != ChatRole::assistant) {
      ++i;
      continue;
    }
    const std::vector<std::string> calls = tool_use_ids(messages[i]);
    if (calls.empty()) {
      ++i;
      continue;
    }
    const bool answered_next = i + 1 < messages.size() && messages[i + 1].role == ChatRole::user;
    std::set<std::string, std::less<>> answered;
    if (answered_next) {
      for (const auto& block : messages[i + 1].content) {
        if (const auto* result = std::get_if<ToolResultBlock>(&block)) answered.insert(result->tool_use_id);
      }
    }
    std::vector<ContentBlock> placeholders;
    for (const auto& id : calls) {
      if (!answered.contains(id)) placeholders.push_back(make_placeholder(id));
    }
    if (placeholders.empty()) {
      ++i;
      continue;
    }
    log::warn(kLogTarget, "[Chat:repair] assistant message {} is missing {} tool_result entries; synthesizing placeholders",
              messages[i].id, placeholders.size());
    // Extending the existing message keeps all results for one assistant message together, instead
    // of spreading them over two user messages.
    if (answered_next) {
      auto& content = messages[i + 1].content;
      content.insert(content.end(), std::make_move_iterator(placeholders.begin()),
                     std::make_move_iterator(placeholders.end()));
    } else {
      // Inserting can move every element, so the loop works with indexes and holds no reference
      // into the list across this call.
      messages.insert(messages.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      tool_result_message(std::move(placeholders), clock));
    }
    answered_any = true;
    // Steps over the assistant message and the user message behind it, which exists in both
    // branches by now.
    i += 2;
  }
  return answered_any;
}

}  // namespace transcript_repair

ContentBlock tool_result_lost_placeholder(const std::string& tool_use_id) {
  return transcript_repair::placeholder(tool_use_id, "[Tool result lost due to app restart]");
}
ContentBlock tool_timeout_placeholder(const std::string& tool_use_id) {
  return transcript_repair::placeholder(tool_use_id, "[Tool timed out after 120s]");
}
ContentBlock tool_cancelled_placeholder(const std::string& tool_use_id) {
  return transcript_repair::placeholder(tool_use_id, "[Tool execution cancelled by user]");
}

// Changes the list in place and reports whether it did. The caller's placeholder maker decides the
// reason given for a lost result: restart, timeout or cancellation.
bool repair_chat_transcript(std::vector<ChatMessage>& messages, const PlaceholderMaker& make_placeholder,
                            const core::Clock& clock) {
  // The ids of the whole transcript are gathered before anything is dropped, so the orphan test
  // can look each one up.
  std::set<std::string, std::less<>> known;
  for (const auto& message : messages) {
    if (message.role != ChatRole::assistant) continue;
    for (auto& id : transcript_repair::tool_use_ids(message)) known.insert(std::move(id));
  }
  const bool dropped = transcript_repair::drop_orphan_tool_results(messages, known);
  // Must run before unanswered calls are filled in: a user message that held only an orphan would
  // otherwise still count as the message after the calls. Messages that were empty from the start
  // go too.
  const bool emptied = std::erase_if(messages, [](const ChatMessage& message) { return message.content.empty(); }) > 0;
  const bool answered = transcript_repair::answer_unanswered_calls(messages, make_placeholder, clock);
  return dropped || emptied || answered;
}

bool replace_missing_attachment(std::vector<ChatMessage>& messages, const std::filesystem::path& config_dir) {
  std::size_t replaced = 0;
  for (auto& message : messages) {
    for (auto& block : message.content) {
      const auto* image = std::get_if<ImageBlock>(&block);
      if (!image) continue;
      const auto* path = std::get_if<PathImageSource>(&image->source);
      // Inline images carry their own data and need no file, so they are left alone.
      if (!path || stored_image_exists(config_dir, path->path)) continue;
      log::warn(kLogTarget, "[Chat:repair] Attachment file missing; replacing with placeholder: {}", path->path);
      // The new text is built before the old block is destroyed. Afterwards the path pointer
      // refers to a replaced image and must not be used.
      block = TextBlock{"[Image attachment missing: " + path->path + "]"};
      ++replaced;
    }
  }
  if (replaced > 0) log::warn(kLogTarget, "[Chat:repair] Repaired {} missing attachments", replaced);
  return replaced > 0;
}

bool repair_transcript_for_request(std::vector<ChatMessage>& messages, const std::filesystem::path& config_dir,
                                   const core::Clock& clock) {
  // Both steps are separate statements so that a change in the first cannot short-circuit the
  // second. Swapping an image for text keeps the block count, so it never empties a message.
  const bool replaced = replace_missing_attachment(messages, config_dir);
  const bool repaired = repair_chat_transcript(messages, tool_result_lost_placeholder, clock);
  return replaced || repaired;
}

// Calls still open get the cancelled text, not the lost-result one. The function returns nothing,
// so a failed save is only logged and the repaired session stays in memory.
void save_session_after_cancel(ChatSessionStore& store, ChatSession& session, const std::filesystem::path& config_dir) {
  replace_missing_attachment(session.messages, config_dir);
  repair_chat_transcript(session.messages, tool_cancelled_placeholder, store.clock());
  if (auto saved = store.persist_chat_session(config_dir, session); !saved) {
    log::warn(kLogTarget, "[Chat] save after cancel failed: {}", saved.error());
  }
}

// The first batch creates a user message and notes its index in the slot; later batches with the
// same slot extend that message. The index holds only while no message before it is added or
// removed. An empty batch neither creates a message nor saves.
Result<void> append_tool_results_and_persist(ChatSessionStore& store, ChatSession& session,
                                             const std::filesystem::path& config_dir, ToolResultSlot& slot,
                                             std::vector<ContentBlock> results) {
  if (results.empty()) return {};
  if (slot.created) {
    // Guards the indexing below when the list has become shorter since the slot was filled.
    if (slot.message_index >= session.messages.size()) {
      return fail("Tool result message disappeared before persistence");
    }
    auto& content = session.messages[slot.message_index].content;
    content.insert(content.end(), std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
  } else {
    session.messages.push_back(transcript_repair::tool_result_message(std::move(results), store.clock()));
    slot = ToolResultSlot{true, session.messages.size() - 1};
  }
  session.updated_at = unix_ms(store.clock());
  return store.persist_chat_session(config_dir, session);
}

// Adds to the set without clearing it, so ids from several lists can be collected in turn.
void collect_tool_result_ids(const std::vector<orvane::json::Value>& messages, std::set<std::string, std::less<>>& ids) {
  for (const auto& message : messages) {
    const auto* role = orvane::json::find_member(message, "role");
    const auto* id = orvane::json::find_member(message, "tool_call_id");
    if (role && *role == "tool" && id && id->is_string()) ids.insert(id->get<std::string>());
  }
}

// Keeps the answered calls in their order; a call without a string id counts as unanswered. When
// none is left an empty array remains, and a value that is not an array is not touched.
void retain_answered_tool_calls(orvane::json::Value& tool_calls, const std::set<std::string, std::less<>>& answered) {
  if (!tool_calls.is_array()) return;
  orvane::json::Value kept = orvane::json::Value::array();
  for (auto& call : tool_calls) {
    const auto* id = orvane::json::find_member(call, "id");
    // Calls can be moved out because the old array is replaced right after the loop.
    if (id && id->is_string() && answered.contains(id->get_ref<const std::string&>())) kept.push_back(std::move(call));
  }
  tool_calls = std::move(kept);
}

}  // namespace orvane::chat
