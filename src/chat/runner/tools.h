#pragma once
// The tool calls of one model reply, run one after another by the turn
// loop: each announced and checked by the repeat guard, then run within its
// budget, a destructive operation asked of the user and run again once
// approved, its result shown and stored in the reply's tool-result message
// before the next call starts. Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <vector>

#include "chat/records.h"
#include "chat/runner/chat_turn.h"
#include "core/result.h"

namespace orvane::chat {

// Before the call `calls[index]`: none when it may run. Otherwise the turn
// ends with this result (a stop: its outcome; the repeat guard's pause of this
// call and every later one: the tool-free answer's).
boost::asio::awaitable<std::optional<Result<void>>> check_chat_tool_call(ChatTurn& turn,
                                                                         const std::vector<ToolUseBlock>& calls,
                                                                         std::size_t index, bool streamed);

// The call run and its result stored: none when the turn goes on. Otherwise
// the turn ends with this result (a stop: its outcome; a failed save: its message).
boost::asio::awaitable<std::optional<Result<void>>> run_chat_tool_call(ChatTurn& turn, const ToolUseBlock& call,
                                                                       bool streamed);

}  // namespace orvane::chat
