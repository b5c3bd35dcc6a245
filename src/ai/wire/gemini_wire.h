#pragma once
// Google generateContent: the body every caller sends, with the generation
// settings of the model family, its parts and tool form, and what the first
// candidate of an answer holds. Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/wire/body_frame.h"
#include "ai/wire/token_counts.h"
#include "ai/wire/tool_call.h"

namespace orvane::ai::wire {

// "contents", "systemInstruction" with the system text as its one part, and
// "generationConfig": the family's temperature, at least the family's
// output floor, and its thinking settings.
json::Value gemini_body(const BodyFrame& frame, std::string_view system, json::Value contents);
json::Value gemini_content(std::string_view role, json::Value parts);
json::Value gemini_text_part(std::string_view text);
// An image as inline base64 data of its media type.
json::Value gemini_inline_data_part(std::string_view media_type, std::string_view data);
// One turn: the user's text part (and the image's inline data) as the one content.
json::Value gemini_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                    const std::optional<InlineImage>& image);
// {name, description, parameters} functions as the one "tools" entry.
json::Value gemini_tools(json::Value function_declarations);

// The text of the first candidate's parts that are no thoughts, joined.
std::string gemini_answer_text(const json::Value& answer);
// The text of its thought parts, joined.
std::string gemini_reasoning(const json::Value& answer);
// Every "functionCall" part; without an id the call is named
// "gemini:<name>:<part index>"; its id and thought signature are provider metadata.
std::vector<ToolCall> gemini_tool_calls(const json::Value& answer);
inline constexpr UsagePlaces kGeminiUsage{
    "usageMetadata", {"promptTokenCount"}, {"candidatesTokenCount"}, {"totalTokenCount"}};

}  // namespace orvane::ai::wire
