/*
 * Converts tools between the agent's own types, the Chat Completions shapes and the forms other
 * providers expect. Definitions become declarations first; the three tools_to functions each take
 * one such declaration, pull its function out through one shared helper and, except for Gemini,
 * hand the result to a wire builder. Recorded calls go a separate way, into entries for replay.
 */
#include "agent/wire/tool_schema.h"

#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/responses_wire.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace tool_schema_detail {

// {"name", "description", "parameters"} of the declaration's function.
std::optional<json::Value> declared_function(const json::Value& declaration) {
  const json::Value* function = json::find_member(declaration, "function");
  // The name is looked up only once the function is found, so a null pointer is never
  // dereferenced.
  const json::Value* name = function ? json::find_member(*function, "name") : nullptr;
  if (!name) return std::nullopt;
  const json::Value* description = json::find_member(*function, "description");
  const json::Value* parameters = json::find_member(*function, "parameters");
  return json::Value{{"name", *name},
                     {"description", description ? *description : json::Value("")},
                     {"parameters", parameters ? *parameters : json::Value{{"type", "object"}}}};
}

}  // namespace tool_schema_detail

std::vector<json::Value> tool_definitions_to_openai_tools(std::span<const ToolDefinition> definitions) {
  std::vector<json::Value> tools;
  tools.reserve(definitions.size());
  for (const auto& definition : definitions) {
    tools.push_back(ai::wire::chat_completions_tool({{"name", definition.name},
                                                     {"description", definition.description},
                                                     {"parameters", serialize_json_schema(definition.parameters)}}));
  }
  return tools;
}

std::vector<json::Value> attach_thought_signatures(std::span<const ToolCall> calls) {
  static const json::Value::json_pointer signature_at("/gemini/thoughtSignature");
  std::vector<json::Value> entries;
  entries.reserve(calls.size());
  for (const auto& call : calls) {
    // ToolCall holds the arguments as a JSON value but this shape wants text, so {"a": 1} is
    // stored as the string {"a":1}.
    json::Value entry = {{"id", call.id},
                         {"type", "function"},
                         {"function", {{"name", call.name}, {"arguments", json::write_compact(call.arguments)}}}};
    if (call.provider_metadata) {
      const json::Value& metadata = *call.provider_metadata;
      entry["provider_metadata"] = metadata;
      // The order matters: at is reached only for a path that exists. A signature that is not a
      // string stays in provider_metadata alone.
      if (metadata.contains(signature_at) && metadata.at(signature_at).is_string()) {
        entry["extra_content"] = {{"thought_signature", metadata.at(signature_at)}};
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<json::Value> tools_to_anthropic(const json::Value& declaration, std::size_t position, std::size_t count) {
  const auto function = tool_schema_detail::declared_function(declaration);
  if (!function) return std::nullopt;
  json::Value tool = ai::wire::anthropic_tool(*function);
  // With count 3 only position 2 gets the mark. Adding to position instead of subtracting from
  // count keeps an unsigned count of 0 from wrapping.
  if (position + 1 == count) tool["cache_control"] = {{"type", "ephemeral"}};
  return tool;
}

// Needs no wire builder: the extracted name, description and parameters are returned as they
// stand.
std::optional<json::Value> tools_to_gemini(const json::Value& declaration) {
  return tool_schema_detail::declared_function(declaration);
}

std::optional<json::Value> tools_to_responses(const json::Value& declaration) {
  auto function = tool_schema_detail::declared_function(declaration);
  if (!function) return std::nullopt;
  return ai::wire::responses_tool(std::move(*function));
}

}  // namespace orvane::agent
