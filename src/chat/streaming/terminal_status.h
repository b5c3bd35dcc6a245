#pragma once
// Whether an answer ended normally, by the wire format of its provider's
// entry; streamed and non-streamed answers alike. Pure.
#include <optional>
#include <string>

#include "agent/wire/answer_readers.h"

namespace orvane::chat {

// Every failure text starts with this; the chat runner and the error classification look for it.
inline constexpr std::string_view kTerminalStatusPrefix = "llm_terminal_status:";

// None for a normal end, else "llm_terminal_status: " and what was wrong.
std::optional<std::string> terminal_status_from_response(const agent::ModelAnswer& answer);

}  // namespace orvane::chat
