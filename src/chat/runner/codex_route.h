#pragma once
// The local Codex route of a chat turn: the whole reply comes from one turn
// of the locally installed Codex program (the Codex bridge's), given the
// prepared conversation as text, the attached images, the chat's tools and
// its approval panel; the chat shows the reply as it grows and stores it.
// Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codex_bridge/codex_chat_turn.h"
#include "chat/records.h"
#include "core/result.h"

namespace orvane::chat {

struct ChatTurn;
struct ChatTurnServices;

// The Codex program's turn; tests give their own.
using CodexChatTurnRunner =
    std::function<boost::asio::awaitable<Result<agent::codex::CodexTurnOutcome>>(agent::codex::CodexChatTurnRequest)>;

// The route after the turn's set-up; `run_codex` empty: the bridge's turn.
boost::asio::awaitable<Result<void>> run_codex_chat_route(ChatTurn& turn, CodexChatTurnRunner run_codex,
                                                          std::string text, std::vector<Attachment> attachments);

}  // namespace orvane::chat
