#pragma once
// The OpenAI Responses API: the body every caller sends (nothing is kept on
// the service: "store" is false), the items and parts of its input, and
// what an answer's output holds. Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/wire/body_frame.h"
#include "ai/wire/token_counts.h"
#include "ai/wire/tool_call.h"

namespace orvane::ai::wire {

// "model", "input", "max_output_tokens", "store" and, when given,
// "instructions"; then the model family's temperature or reasoning options.
json::Value responses_body(const BodyFrame& frame, std::optional<std::string_view> instructions, json::Value input);
json::Value responses_message(std::string_view role, json::Value parts);
json::Value responses_input_text(std::string_view text);
json::Value responses_input_image(std::string_view url);
// One turn: the system prompt as instructions, the user's text (and image)
// as the one input message.
json::Value responses_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                       const std::optional<InlineImage>& image);
// A {name, description, parameters} function in the flat form of this API.
json::Value responses_tool(json::Value function);

// The texts of the "output_text" parts of the "message" items of an
// answer's "output" list, in order.
std::vector<std::string> responses_output_text(const json::Value& output);
// A non-blank top-level "output_text" (trimmed), else the output parts
// joined (untrimmed, when not blank).
std::optional<std::string> responses_answer_text(const json::Value& answer);
// The "summary" of every "reasoning" item, joined.
std::string responses_reasoning(const json::Value& answer);
// Each function call carries the output items since the previous call,
// itself included, so that a later body can replay them verbatim.
std::vector<ToolCall> responses_tool_calls(const json::Value& answer);
inline constexpr UsagePlaces kResponsesUsage{
    "usage", {"input_tokens", "prompt_tokens"}, {"output_tokens", "completion_tokens"}, {"total_tokens"}};

}  // namespace orvane::ai::wire
