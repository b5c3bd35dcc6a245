#pragma once
// OpenAI Chat Completions and the services compatible with it: the body every
// caller sends, the parts its messages carry, and what an answer holds.
// Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/wire/body_frame.h"
#include "ai/wire/token_counts.h"
#include "ai/wire/tool_call.h"
#include "config/ai/provider_records.h"
#include "json/value.h"

namespace orvane::ai {
struct LanguageModelProvider;
}

namespace orvane::ai::wire {

// "model", "messages", "temperature" and "max_tokens".
json::Value chat_completions_body(const BodyFrame& frame, json::Value messages);
json::Value chat_completions_message(std::string_view role, json::Value content);
json::Value chat_completions_text_part(std::string_view text);
json::Value chat_completions_image_part(std::string_view url);
// One turn: the system prompt and the user's text as strings; with an image
// the user's content is the text part and the image part.
json::Value chat_completions_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                              const std::optional<InlineImage>& image);
// A {name, description, parameters} function as a declared tool.
json::Value chat_completions_tool(json::Value function);
// What the provider's entry adds once the body is built, in this order: its
// request parameters, its service tier and, from OpenRouter's settings, the route.
void shape_chat_completions_body(json::Value& body, const LanguageModelProvider& entry, std::string_view model,
                                 const std::optional<std::string>& service_tier,
                                 const std::optional<config::OpenRouterRoutePreference>& route);

// The first choice's message "content" when it is a string (possibly empty).
const std::string* chat_completions_content(const json::Value& answer);
// The first of "reasoning_content", "reasoning" and "reasoning_details" that says something.
std::string chat_completions_reasoning(const json::Value& answer);
// The first choice's calls with an id, a name and arguments that parse;
// a Gemini thought signature in "extra_content" becomes provider metadata.
std::vector<ToolCall> chat_completions_tool_calls(const json::Value& answer);
inline constexpr UsagePlaces kChatCompletionsUsage{"usage", {"prompt_tokens"}, {"completion_tokens"}, {"total_tokens"}};

}  // namespace orvane::ai::wire
