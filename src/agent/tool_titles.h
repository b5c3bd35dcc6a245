#pragma once
// The one-line title of a tool call shown while it runs: the shell command
// after "$ ", the listed folder after "ls ", a web request's method and
// address, a file's path. Agent runs cut long values by bytes, the chat by
// characters. Pure apart from the emission.
#include <optional>
#include <string>
#include <string_view>

#include "agent_records/events.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::agent {

enum class TitleCut { bytes, characters };

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view utf8_prefix_within_bytes(std::string_view value, std::size_t limit);

// A value longer than `limit` (bytes on a character boundary, or characters)
// keeps that much and gets "...".
std::string cut_title_value(std::string_view value, std::size_t limit, TitleCut cut);

std::string tool_call_title(std::string_view tool_name, const json::Value& arguments, TitleCut cut);

// Emits the agent's "tool_activity" for the call.
void summarize_tool_call(core::EventBus& bus, const std::string& call_id, const std::string& tool_name,
                         const json::Value& arguments, AgentProfile profile, const std::optional<std::string>& run_id);

}  // namespace orvane::agent
