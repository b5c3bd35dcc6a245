#pragma once
// The arguments of a conversation tool call, parsed back for the wire
// formats that send them as JSON rather than as text.
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

// "/function/arguments" parsed when it is a string, {} otherwise. Text that
// does not parse gives {} and the warning "[Agent LLM] Failed to parse tool
// arguments for <format>: <parser message>"; the arguments themselves are
// never logged.
json::Value parse_tool_arguments(const json::Value& call, std::string_view format);

}  // namespace orvane::agent
