#pragma once
// The agent conversation as the body of a Responses API request (OpenAI).
// The body asks the provider to keep nothing ("store": false), so every
// request carries the whole conversation; the reasoning and output items of
// earlier turns travel in the tool calls' provider metadata and are replayed
// verbatim. Pure; any thread may call. No "stream": a streaming caller adds it.
#include <span>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

// `tools`: Chat Completions declarations, converted with tools_to_responses.
json::Value build_responses_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                                 std::string_view model);

}  // namespace orvane::agent
