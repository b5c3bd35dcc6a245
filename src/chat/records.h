#pragma once
// The records of the chat window: the one stored conversation, its messages
// and their content blocks, the usage figures of a reply, the compaction
// checkpoint and the images a user attaches. Plain values; their JSON forms
// are in records_json.h. Any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "json/value.h"

namespace orvane::chat {

enum class ChatRole { user, assistant };

struct Base64ImageSource {
  std::string media_type{};
  std::string data{};  // the image bytes in Base64
  bool operator==(const Base64ImageSource&) const = default;
};
struct PathImageSource {
  std::string media_type{};
  std::string path{};  // relative to the configuration folder, or absolute
  bool operator==(const PathImageSource&) const = default;
};
// Tagged "base64" or "path".
using ImageSource = std::variant<Base64ImageSource, PathImageSource>;

struct TextBlock {
  std::string text{};
  bool operator==(const TextBlock&) const = default;
};
struct ReasoningBlock {
  std::string text{};
  std::optional<orvane::json::Value> provider_metadata{};  // goes back to the provider that sent it
  bool operator==(const ReasoningBlock&) const = default;
};
struct ImageBlock {
  ImageSource source{};
  bool operator==(const ImageBlock&) const = default;
};
struct ToolUseBlock {
  std::string id{};
  std::string name{};
  orvane::json::Value input{};  // the call's arguments as the model sent them
  std::optional<orvane::json::Value> provider_metadata{};
  bool operator==(const ToolUseBlock&) const = default;
};
struct ToolResultBlock {
  std::string tool_use_id{};
  orvane::json::Value content{};
  std::optional<bool> is_error{};
  bool operator==(const ToolResultBlock&) const = default;
};
// Tagged "text", "reasoning", "image", "tool_use", "tool_result".
using ContentBlock = std::variant<TextBlock, ReasoningBlock, ImageBlock, ToolUseBlock, ToolResultBlock>;

// The chat form of a reply's usage; cost and credits that are not finite are written null.
struct TokenUsage {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::optional<std::uint64_t> cache_read{};
  std::optional<std::uint64_t> cache_write{};
  std::optional<double> cost{};
  std::optional<double> credits{};
  std::optional<std::uint64_t> elapsed_ms{};  // from the start of the turn
  bool operator==(const TokenUsage&) const = default;
};

struct ChatMessage {
  std::string id{};
  ChatRole role = ChatRole::user;
  std::vector<ContentBlock> content{};
  std::optional<std::string> provider{};
  std::optional<std::string> model{};
  std::int64_t timestamp = 0;  // Unix ms
  std::optional<TokenUsage> usage{};
  std::optional<std::string> error{};
  bool operator==(const ChatMessage&) const = default;
};

struct ChatContextCheckpoint {
  std::string covered_through_message_id{};
  std::vector<orvane::json::Value> replacement_history{};  // stands in for every message up to that one
  std::int64_t created_at = 0;
  std::optional<std::string> provider{};
  bool operator==(const ChatContextCheckpoint&) const = default;
};

struct ChatSession {
  std::string session_id{};
  std::int64_t created_at = 0;  // Unix ms
  std::int64_t updated_at = 0;
  std::vector<ChatMessage> messages{};
  std::optional<ChatContextCheckpoint> context_checkpoint{};
  // A turn has read from outside the conversation (chat/conversation_outside_content.h);
  // true once, never false.
  std::optional<bool> outside_content_read{};
  // Top-level keys this version does not know, kept as they were.
  std::map<std::string, orvane::json::Value> extra{};
  bool operator==(const ChatSession&) const = default;
};

struct Attachment {
  std::string media_type{};
  std::string data_base64{};
  bool operator==(const Attachment&) const = default;
};

// A new conversation: a fresh id, both times now, nothing in it.
ChatSession new_chat_session(const core::Clock& clock = core::system_clock());

// Milliseconds since the Unix epoch on `clock`.
std::int64_t unix_ms(const core::Clock& clock);

}  // namespace orvane::chat
