#pragma once
// Restoring a stored transcript that a closed app, a stopped turn or a
// deleted image file left malformed, so that providers accept it again:
// every tool call answered by the next user message, no result without its
// call, no empty message, no image whose file is gone. Also the storing of a
// turn's tool results. Runs on the task that owns the session.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chat/records.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::chat {

class ChatSessionStore;

using PlaceholderMaker = std::function<ContentBlock(const std::string& tool_use_id)>;

ContentBlock tool_result_lost_placeholder(const std::string& tool_use_id);
ContentBlock tool_timeout_placeholder(const std::string& tool_use_id);
ContentBlock tool_cancelled_placeholder(const std::string& tool_use_id);

// Orphan results dropped, empty messages removed, unanswered calls answered
// by `make_placeholder`; true when anything changed.
bool repair_chat_transcript(std::vector<ChatMessage>& messages, const PlaceholderMaker& make_placeholder,
                            const core::Clock& clock = core::system_clock());

// Image blocks whose file is missing (or lies outside `config_dir`) become
// "[Image attachment missing: <path>]" text; true when any did.
bool replace_missing_attachment(std::vector<ChatMessage>& messages, const std::filesystem::path& config_dir);

// Before a model request: missing images, then unanswered calls as lost
// results; true when anything changed.
bool repair_transcript_for_request(std::vector<ChatMessage>& messages, const std::filesystem::path& config_dir,
                                   const core::Clock& clock = core::system_clock());

// After a stop: repaired with cancelled results and saved; a failed save is logged.
void save_session_after_cancel(ChatSessionStore& store, ChatSession& session, const std::filesystem::path& config_dir);

// Which user message collects the results of the current assistant answer.
struct ToolResultSlot {
  bool created = false;
  std::size_t message_index = 0;  // meaningful once created
};

// Appends `results` to the slot's message (made on the first call) and saves.
Result<void> append_tool_results_and_persist(ChatSessionStore& store, ChatSession& session,
                                             const std::filesystem::path& config_dir, ToolResultSlot& slot,
                                             std::vector<ContentBlock> results);

// Passes over a message list in the Chat Completions form.
void collect_tool_result_ids(const std::vector<orvane::json::Value>& messages, std::set<std::string, std::less<>>& ids);
void retain_answered_tool_calls(orvane::json::Value& tool_calls, const std::set<std::string, std::less<>>& answered);

}  // namespace orvane::chat
