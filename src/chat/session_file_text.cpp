/*
 * Builds a session file's text from cached pieces, so that a save need not write every message
 * anew. update_stored_message_texts refreshes the texts of changed messages and returns the first
 * index it wrote; update_joined_texts uses that index to rebuild the joined groups from there on.
 * message_pieces lists the groups and the loose rest, and session_file_bytes puts them into the
 * shell, the session written with an empty message list. The two updates must run in that order.
 */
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
constexpr std::string_view kBetweenMessages = ",\n";

std::string indented(std::string_view text) {
  std::string out(kMessageIndent);
  // Room for the added indents is only estimated, at a sixteenth of the text: 1600 bytes reserve
  // 1700. More line breaks than that just make the string grow.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += kMessageIndent;
  }
  return out;
}

StoredMessageText written_message(const ChatMessage& message) {
  orvane::json::Value value = orvane::json::write_value(message);
  // Keeps the message as given, before redaction, because later updates compare against it to see
  // whether the text is still current.
  StoredMessageText out{.written = message};
  if (redact_message_tool_inputs(value)) {
    // If the redacted value cannot be read back, stored stays empty, but the text below is still
    // written from the redacted value.
    if (auto cleaned = orvane::json::read_value<ChatMessage>(value)) {
      out.stored = std::make_unique<const ChatMessage>(std::move(*cleaned));
    }
  }
  out.text = std::make_shared<const std::string>(indented(orvane::json::write_pretty(value)));
  return out;
}

}  // namespace session_file_text

bool holds_retired_tool_calls(const std::vector<ChatMessage>& messages, std::size_t first) {
  for (std::size_t i = first; i < messages.size(); ++i) {
    for (const ContentBlock& block : messages[i].content) {
      const auto* call = std::get_if<ToolUseBlock>(&block);
      if (call && call->name == kRetiredChatTool) return true;
    }
  }
  return false;
}

// Messages below unchanged are taken on trust and not compared. With 5 texts, 7 messages and
// unchanged = 3, messages 3 and 4 are compared and 5 and 6 written; if only 4 differs among the
// compared, the result is 4. When nothing is written the result is messages.size().
std::size_t update_stored_message_texts(std::vector<StoredMessageText>& texts, const std::vector<ChatMessage>& messages,
                                        std::size_t unchanged) {
  const std::size_t known = std::min(texts.size(), messages.size());
  texts.resize(messages.size());
  std::size_t first_written = messages.size();
  for (std::size_t i = std::min(unchanged, known); i < messages.size(); ++i) {
    if (i < known && texts[i].text && texts[i].written == messages[i]) continue;
    texts[i] = session_file_text::written_message(messages[i]);
    first_written = std::min(first_written, i);
  }
  return first_written;
}

void update_joined_texts(std::vector<MessageText>& joined, const std::vector<StoredMessageText>& texts,
                         std::size_t first_written) {
  using namespace session_file_text;
  // Keeps only full groups that end before the first rewritten message. If groups held 10, with
  // first_written = 25 and 32 texts, groups 0 and 1 stay, 20 to 29 are joined again, and 30 and 31
  // stay loose.
  joined.resize(std::min({joined.size(), first_written / kJoinedMessages, texts.size() / kJoinedMessages}));
  while ((joined.size() + 1) * kJoinedMessages <= texts.size()) {
    const std::size_t first = joined.size() * kJoinedMessages;
    std::size_t size = 0;
    for (std::size_t i = first; i < first + kJoinedMessages; ++i) size += texts[i].text->size() + kBetweenMessages.size();
    std::string piece;
    piece.reserve(size);
    for (std::size_t i = first; i < first + kJoinedMessages; ++i) {
      if (i > first) piece += kBetweenMessages;
      piece += *texts[i].text;
    }
    joined.push_back(std::make_shared<const std::string>(std::move(piece)));
  }
}

std::vector<MessageText> message_pieces(const std::vector<MessageText>& joined,
                                        const std::vector<StoredMessageText>& texts) {
  std::vector<MessageText> pieces = joined;
  // Adds the texts after the last full group: 32 texts in groups of 10 give three joined pieces
  // and two single ones.
  for (std::size_t i = joined.size() * kJoinedMessages; i < texts.size(); ++i) pieces.push_back(texts[i].text);
  return pieces;
}

orvane::json::Value session_shell_value(const ChatSession& session) {
  // Fields are copied one by one to avoid copying the messages; a field added to ChatSession must
  // be added here too, or the file loses it.
  const ChatSession shell{.session_id = session.session_id,
                          .created_at = session.created_at,
                          .updated_at = session.updated_at,
                          .messages = {},
                          .context_checkpoint = session.context_checkpoint,
                          .outside_content_read = session.outside_content_read,
                          .extra = session.extra};
  orvane::json::Value value = orvane::json::write_value(shell);
  drop_pending_destructive_confirmation(value);
  return value;
}

// Must hold before session_file_bytes is called with pieces, since that function uses the found
// position without checking it.
bool has_message_list(std::string_view shell_text) {
  return shell_text.find(session_file_text::kEmptyMessages) != std::string_view::npos;
}

std::string session_file_bytes(std::string_view shell_text, const std::vector<MessageText>& pieces) {
  using namespace session_file_text;
  if (pieces.empty()) return std::string(shell_text);
  // The marker is 17 characters long, so when found at 40 this gives 56, the index of the closing
  // bracket.
  const std::size_t open_end = shell_text.find(kEmptyMessages) + kEmptyMessages.size() - 1;  // just after "["
  std::size_t size = shell_text.size() + 4;
  for (const MessageText& piece : pieces) size += piece->size() + kBetweenMessages.size();
  std::string out;
  out.reserve(size);
  out.append(shell_text, 0, open_end);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out += i == 0 ? "\n" : kBetweenMessages;
    out += *pieces[i];
  }
  out += "\n  ]";
  // Skips the shell's own closing bracket, which the indented one above replaces.
  out.append(shell_text, open_end + 1);
  return out;
}

}  // namespace orvane::chat
