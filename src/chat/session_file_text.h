#pragma once
// The text of "current.json" built message by message: each stored
// message's part of the file is kept beside the message it was written
// from, so that a save writes again only the messages that are new or
// changed. The bytes are those of the whole cleaned session written at once
// (2-space pretty, sorted keys, no final line feed). Pure; any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/records.h"
#include "json/value.h"

namespace orvane::chat {

// One stored message and its part of the file.
struct StoredMessageText {
  ChatMessage written{};                        // as the saved session held it
  std::unique_ptr<const ChatMessage> stored{};  // as the file holds it, when the cleaning changed it
  std::string text{};                           // its lines in the file, indented; empty until written
  const ChatMessage& as_loaded() const { return stored ? *stored : written; }
};

// Whether the messages hold calls of the retired tool: their cleaning
// reaches across messages, so such a session is only written whole.
bool holds_retired_tool_calls(const std::vector<ChatMessage>& messages);

// `texts` made the parts of `messages`: an entry whose message is unchanged
// at the same place stays, every other message is written.
void update_stored_message_texts(std::vector<StoredMessageText>& texts, const std::vector<ChatMessage>& messages);

// The session without its messages, as written and cleaned.
orvane::json::Value session_shell_value(const ChatSession& session);

// The file's bytes: the shell with the messages' parts in order; none when
// the shell has no empty "messages" to put them in.
std::optional<std::string> session_file_bytes(const orvane::json::Value& shell,
                                              const std::vector<StoredMessageText>& messages);

}  // namespace orvane::chat
