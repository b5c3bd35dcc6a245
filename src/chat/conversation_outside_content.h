#pragma once
// What a chat conversation has read from outside it belongs to the
// conversation, not to one turn: a file an earlier turn read still marks the
// turns after it, also once the conversation is opened again, so the mark is
// read from the stored turns themselves (the tools called and answered) and
// from the conversation's own record of a turn's reads (a route that stores
// only its reply's text, as Codex's does, and a redirect to a local service).
// Pure; any thread.
#include <string>

#include "chat/records.h"

namespace orvane::chat {

// A stored call of a tool that reads from outside the conversation (a host
// file, a command's output, the clipboard, recalled screen text, a local
// service's answer) has been answered.
bool conversation_read_outside(const ChatSession& session);

// The text of the user's messages, one after another: what a request may
// name without a card.
std::string conversation_user_words(const ChatSession& session);

}  // namespace orvane::chat
