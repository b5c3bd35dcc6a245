#pragma once
// The Chat Completions shapes of tools: the "tools" array built once from the
// registered definitions, and the replay entries of one turn's calls that the
// assistant message recording the turn carries. Pure; any thread may call.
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

}  // namespace orvane::agent
