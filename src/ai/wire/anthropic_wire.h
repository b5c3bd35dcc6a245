#pragma once
// Anthropic Messages: the body every caller sends, its content blocks and
// tool form, and what an answer's content holds. Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/wire/body_frame.h"
#include "ai/wire/token_counts.h"
#include "ai/wire/tool_call.h"

namespace orvane::ai::wire {

// "model", "system" (a string or blocks), "messages", "temperature" and "max_tokens".
json::Value anthropic_body(const BodyFrame& frame, json::Value system, json::Value messages);
json::Value anthropic_message(std::string_view role, json::Value content);
json::Value anthropic_text_block(std::string_view text);
// An image as base64 data of its media type.
json::Value anthropic_image_block(std::string_view media_type, std::string_view data);
// One turn: the system prompt as a string, the user's text as the one
// message's content; with an image the text block and the image block.
json::Value anthropic_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                       const std::optional<InlineImage>& image);
// A {name, description, parameters} function, its parameters as "input_schema".
json::Value anthropic_tool(const json::Value& function);

// The "text" blocks of the answer's content, joined; empty when there are none.
std::string anthropic_answer_text(const json::Value& answer);
// The "thinking" of every "thinking" block, joined.
std::string anthropic_reasoning(const json::Value& answer);
// Every "tool_use" block with an id and a name; a missing input is {}.
std::vector<ToolCall> anthropic_tool_calls(const json::Value& answer);
// No total: the sum of both counts stands in.
inline constexpr UsagePlaces kAnthropicUsage{"usage", {"input_tokens"}, {"output_tokens"}, {}};

}  // namespace orvane::ai::wire
