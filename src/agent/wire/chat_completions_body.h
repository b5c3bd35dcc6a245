#pragma once
// The agent conversation as the body of a Chat Completions request: for
// every provider whose entry speaks Chat Completions, with the provider's and
// the model's own parameters. Pure; any thread may call.
//
// The agent conversation is an ordered list of Chat Completions shaped
// messages: system; user with a string or text and "image_url" parts;
// assistant with optional text and "tool_calls" (replay entries of
// attach_thought_signatures); tool results with "tool_call_id",
// "tool_name" and the call's "provider_metadata". The last two are the
// conversation's own keys, read by the Responses and Gemini builders, and
// never sent on this wire.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/ai/provider_records.h"
#include "json/value.h"

namespace orvane::agent {

// `tools`: Chat Completions declarations (tool_definitions_to_openai_tools),
// sent as "tools" when there are any. `long_output` (the chat window and
// the assistant chat) lets the provider's long-output models answer with up
// to 32768 tokens. An entry that speaks Responses gets build_responses_body.
// The route comes only from OpenRouter's settings.
json::Value build_chat_completions_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                                        std::string_view model, std::string_view provider_id,
                                        const std::optional<std::string>& service_tier,
                                        const std::optional<config::OpenRouterRoutePreference>& openrouter_route,
                                        bool long_output);

}  // namespace orvane::agent
