#pragma once
// The agent conversation's messages: the first user message with its
// screenshots, the tool messages with the images a result carries, the
// replay of a turn's tool calls, and two guards of the loop that read the
// same data (the runaway detector with its argument hash, and the finish
// nudge). Pure, but for the runaway warning line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/context_image.h"
#include "agent_records/run_records.h"
#include "agent/tool_result.h"
#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent {

// The instruction alone when no image has data; else a text part and one
// "data:image/jpeg;base64," image part per image with data, in order.
json::Value user_message_with_images(std::string_view text, std::span<const ContextImage> images);
// The same images behind a Chinese text that names the first one the current
// screen and the instruction the tie-breaker.
json::Value user_message_with_visual_context(std::string_view text, std::span<const ContextImage> images);
// The string content itself, or the first text part's text; else `fallback`.
std::string user_message_text(const json::Value& content, std::string_view fallback);

// The output text, or a text part and the image parts of the result's data
// ("images" entries first; the data's own "image_base64" only without them).
json::Value tool_result_content(const ToolResult& result);
json::Value tool_result_message(const ToolCall& call, json::Value content);
// "screenshot_path", the "screenshot_paths" strings, then each image's "screenshot_path".
std::vector<std::string> tool_result_image_paths(const ToolResult& result);
// The "tool_calls" of the assistant message that records a turn.
json::Value replay_tool_calls_json(std::span<const ToolCall> calls);
void assistant_text_message(std::vector<json::Value>& messages, std::string text);

// One executed tool call as the runaway detector compares it.
struct ToolCallFingerprint {
  std::string tool_name;
  std::uint64_t argument_hash = 0;
};

// SipHash-1-3 (zero keys) of the compact JSON text (keys sorted) and 0xFF.
std::uint64_t hash_tool_arguments(const json::Value& arguments);
// "Runaway loop detected: ..." after three identical calls in a row; a
// warning only (no message) after five calls of one tool with other arguments.
std::optional<std::string> detect_runaway_loop(std::span<const ToolCallFingerprint> fingerprints);

inline constexpr std::string_view kFinishNudgeTokens = "tokens";
inline constexpr std::string_view kFinishNudgeIterations = "iterations";
// Adds the wrap-up note for `reason` to the last tool message; whether it did.
bool finish_nudge_message(std::vector<json::Value>& messages, std::string_view reason);

// "paste_at_cursor", "reply_bundle", "notify", "notify_warning", "notify_error".
std::string_view respond_output_mode_name(RespondOutputMode mode);
// "PasteAtCursor", ...: the names log lines carry.
std::string_view respond_output_mode_log_name(RespondOutputMode mode);
json::Value respond_output_mode_value(RespondOutputMode mode);

}  // namespace orvane::agent
