#pragma once
// Stored chat messages as the provider-neutral request list (Chat
// Completions shaped JSON objects) that the token estimate, compaction and
// the body builders work on; the history prompt of the local Codex route;
// and the small steps around a turn's tools and its tool-free end.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/context_image.h"
#include "chat/records.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

class ChatSessionStore;

// The tool calls of the messages converted before, by id: a tool result goes
// out with its call's name and provider metadata, by which Gemini matches
// an answer to its call.
using EarlierToolCalls = std::unordered_map<std::string, const ToolUseBlock*>;

// Zero, one or several request messages for `message`; path images are read
// from inside `config_dir` (blocking), and dropped when they cannot be.
std::vector<orvane::json::Value> chat_message_to_wire(const ChatMessage& message, std::string_view provider_id,
                                                      const std::filesystem::path& config_dir,
                                                      const EarlierToolCalls& earlier_calls = {});

// The earlier conversation as one prompt text ending with the current user text.
std::string build_chat_history_prompt(const std::vector<orvane::json::Value>& earlier, std::string_view current_text);
std::string current_user_message_text(std::string_view text);
// The first `max_chars` characters and "..." when the text is longer.
std::string truncate_history_text(std::string_view text, std::size_t max_chars);
// "聊天附件：" and the images' labels ("聊天附件 1", ...; a blank one keeps its
// number but is not named), for a prompt that carries them beside its text;
// empty without attachments.
std::string describe_chat_attachments(const std::vector<Attachment>& attachments);
std::vector<agent::ContextImage> chat_attachment_context_images(const std::vector<Attachment>& attachments);

// The stored blocks of a tool's result: the output text, then its images.
std::vector<ContentBlock> tool_output_content_blocks(const std::string& tool_use_id, const std::string& output,
                                                     const std::optional<orvane::json::Value>& data,
                                                     std::optional<bool> is_error);

void append_to_system_message(std::vector<orvane::json::Value>& messages, std::string_view text);

// Shows and stores the reply of a tool-free request, then sends "done".
Result<void> finish_tool_free_reply(core::EventBus& bus, ChatSessionStore& store, ChatSession& session,
                                    const std::filesystem::path& config_dir, const std::string& provider_id,
                                    const std::string& model, const std::string& reply,
                                    const std::optional<TokenUsage>& usage);

}  // namespace orvane::chat
