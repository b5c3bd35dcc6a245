#include "chat/session_file_text.h"

#include <algorithm>

#include "chat/records_json.h"
#include "chat/stored_session_repairs.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace session_file_text {

// Where the shell's empty list stands: a key of the top level, so indented once.
constexpr std::string_view kEmptyMessages = "\n  \"messages\": []";
// A message's lines sit two levels deep. A line feed of the pretty text is
// always structure: the writer escapes those inside strings.
constexpr std::string_view kMessageIndent = "    ";

std::string indented(std::string_view text) {
  std::string out(kMessageIndent);
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += kMessageIndent;
  }
  return out;
}

StoredMessageText written_message(const ChatMessage& message) {
  orvane::json::Value value = orvane::json::write_value(message);
  StoredMessageText out{.written = message};
  if (redact_message_tool_inputs(value)) {
    if (auto cleaned = orvane::json::read_value<ChatMessage>(value)) {
      out.stored = std::make_unique<const ChatMessage>(std::move(*cleaned));
    }
  }
  out.text = indented(orvane::json::write_pretty(value));
  return out;
}

}  // namespace session_file_text

bool holds_retired_tool_calls(const std::vector<ChatMessage>& messages) {
  for (const ChatMessage& message : messages) {
    for (const ContentBlock& block : message.content) {
      const auto* call = std::get_if<ToolUseBlock>(&block);
      if (call && call->name == kRetiredChatTool) return true;
    }
  }
  return false;
}

void update_stored_message_texts(std::vector<StoredMessageText>& texts, const std::vector<ChatMessage>& messages) {
  const std::size_t known = std::min(texts.size(), messages.size());
  texts.resize(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i < known && !texts[i].text.empty() && texts[i].written == messages[i]) continue;
    texts[i] = session_file_text::written_message(messages[i]);
  }
}

orvane::json::Value session_shell_value(const ChatSession& session) {
  const ChatSession shell{.session_id = session.session_id,
                          .created_at = session.created_at,
                          .updated_at = session.updated_at,
                          .messages = {},
                          .context_checkpoint = session.context_checkpoint,
                          .extra = session.extra};
  orvane::json::Value value = orvane::json::write_value(shell);
  drop_pending_destructive_confirmation(value);
  return value;
}

std::optional<std::string> session_file_bytes(const orvane::json::Value& shell,
                                              const std::vector<StoredMessageText>& messages) {
  using namespace session_file_text;
  std::string text = orvane::json::write_pretty(shell);
  if (messages.empty()) return text;
  const std::size_t at = text.find(kEmptyMessages);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t open_end = at + kEmptyMessages.size() - 1;  // just after "["
  std::size_t size = text.size() + 4;
  for (const auto& message : messages) size += message.text.size() + 2;
  std::string out;
  out.reserve(size);
  out.append(text, 0, open_end);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += messages[i].text;
  }
  out += "\n  ]";
  out.append(text, open_end + 1);
  return out;
}

}  // namespace orvane::chat
