#pragma once
// A model reply that failed after the turn began to show it: classified,
// its visible text kept as an incomplete assistant message, logged at warn
// level and shown as "error". Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

#include "chat/runner/chat_turn.h"

namespace orvane::chat {

// `log_prefix` comes before the failure text in the warn line.
boost::asio::awaitable<void> report_failed_reply(ChatTurn& turn, std::string failure, std::string partial_text,
                                                 std::string_view log_prefix);

}  // namespace orvane::chat
