#pragma once
// The Chat Completions shapes of tools: the "tools" array built once from the
// registered definitions, and the replay entries of one turn's calls that the
// assistant message recording the turn carries. Pure; any thread may call.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent {

// One {"type": "function", "function": {name, description, parameters}} per definition, in order.
std::vector<json::Value> tool_definitions_to_openai_tools(std::span<const ToolDefinition> definitions);

// One {"id", "type", "function": {name, arguments as compact text}} per call,
// with the call's provider metadata and, for a Gemini thought signature, its
// Chat Completions place "extra_content" → "thought_signature".
std::vector<json::Value> attach_thought_signatures(std::span<const ToolCall> calls);

// One Chat Completions declaration in another wire format's form; none for a
// declaration without "function" or without its "name". Values are copied
// as they are; a missing description is "", missing parameters {"type": "object"}.
// Anthropic: the declaration at the last position of the input list also
// marks the end of the tools for prompt caching.
std::optional<json::Value> tools_to_anthropic(const json::Value& declaration, std::size_t position, std::size_t count);
std::optional<json::Value> tools_to_gemini(const json::Value& declaration);
std::optional<json::Value> tools_to_responses(const json::Value& declaration);

}  // namespace orvane::agent
