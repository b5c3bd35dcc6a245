#pragma once
// The text of "current.json" built message by message: each stored
// message's part of the file is kept beside the message it was written
// from, so that a save writes again only the messages that are new or
// changed. The bytes are those of the whole cleaned session written at once
// (2-space pretty, sorted keys, no final line feed). Pure; any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/records.h"
#include "json/value.h"

namespace orvane::chat {

// A message's lines in the file, indented. Shared, so that a write queued
// for later holds the texts without copying them.
using MessageText = std::shared_ptr<const std::string>;

// One stored message and its part of the file.
struct StoredMessageText {
  ChatMessage written{};                        // as the saved session held it
  std::unique_ptr<const ChatMessage> stored{};  // as the file holds it, when the cleaning changed it
  MessageText text{};                           // none until written
  const ChatMessage& as_loaded() const { return stored ? *stored : written; }
};

// Whether the messages from `first` on hold calls of the retired tool:
// their cleaning reaches across messages, so such a session is only
// written whole.
bool holds_retired_tool_calls(const std::vector<ChatMessage>& messages, std::size_t first = 0);

// `texts` made the parts of `messages`: the first `unchanged` entries
// (written already) stay as they are, of the others one whose message is
// unchanged at the same place stays, every other message is written.
// Returns the first place written (the number of messages when none was).
std::size_t update_stored_message_texts(std::vector<StoredMessageText>& texts, const std::vector<ChatMessage>& messages,
                                        std::size_t unchanged = 0);

// How many messages' texts one joined piece holds: a save hands the writer
// a piece per block instead of a text per message.
inline constexpr std::size_t kJoinedMessages = 256;

// `joined` made the pieces of the full blocks of `texts` (all written):
// those before the block holding `first_written` stay, the others are
// joined again.
void update_joined_texts(std::vector<MessageText>& joined, const std::vector<StoredMessageText>& texts,
                         std::size_t first_written);

// The file's pieces of the messages, in order: the joined blocks, then the
// texts of the messages after them.
std::vector<MessageText> message_pieces(const std::vector<MessageText>& joined,
                                        const std::vector<StoredMessageText>& texts);

// The session without its messages, as written and cleaned.
orvane::json::Value session_shell_value(const ChatSession& session);

// Whether `shell_text` (the shell written 2-space pretty) has the empty
// "messages" that `session_file_bytes` fills.
bool has_message_list(std::string_view shell_text);

// The file's bytes: the shell's text with the messages' pieces in order in
// its empty "messages" (which `has_message_list` confirmed).
std::string session_file_bytes(std::string_view shell_text, const std::vector<MessageText>& pieces);

}  // namespace orvane::chat
