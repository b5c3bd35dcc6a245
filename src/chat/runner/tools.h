#pragma once
// The tool calls of one model reply, run one after another: announced,
// checked by the repeat guard, run within their budget, a destructive
// operation asked of the user and run again once approved, each result shown
// and stored in the reply's tool-result message before the next call
// starts. Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <vector>

#include "chat/records.h"
#include "chat/runner/chat_turn.h"
#include "core/result.h"

namespace orvane::chat {

// None: every call has its result and the turn goes on. Otherwise the turn
// ends with this result (a stop or the finalisation after a pause: its
// outcome; a failed save: its message).
boost::asio::awaitable<std::optional<Result<void>>> run_chat_tool_calls(ChatTurn& turn,
                                                                        const std::vector<ToolUseBlock>& calls,
                                                                        bool streamed);

}  // namespace orvane::chat
