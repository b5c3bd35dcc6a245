#pragma once
// The agent conversation as the body of an Anthropic Messages request, with
// three prompt-cache marks: the system text, the last tool declaration and,
// when the conversation opens with a user message holding an image, that
// message's last block. The results of one turn's tool calls arrive as one
// user message. Pure apart from a warning on unparseable tool arguments.
#include <span>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

// `tools`: Chat Completions declarations, converted with tools_to_anthropic.
json::Value build_anthropic_messages_body(std::span<const json::Value> conversation,
                                          std::span<const json::Value> tools, std::string_view model);

}  // namespace orvane::agent
