#include "agent/wire/tool_schema.h"

#include "json/read_write.h"

namespace orvane::agent {

std::vector<json::Value> tool_definitions_to_openai_tools(std::span<const ToolDefinition> definitions) {
  std::vector<json::Value> tools;
  tools.reserve(definitions.size());
  for (const auto& definition : definitions) {
    tools.push_back({{"type", "function"},
                     {"function",
                      {{"name", definition.name},
                       {"description", definition.description},
                       {"parameters", serialize_json_schema(definition.parameters)}}}});
  }
  return tools;
}

std::vector<json::Value> attach_thought_signatures(std::span<const ToolCall> calls) {
  static const json::Value::json_pointer signature_at("/gemini/thoughtSignature");
  std::vector<json::Value> entries;
  entries.reserve(calls.size());
  for (const auto& call : calls) {
    json::Value entry = {{"id", call.id},
                         {"type", "function"},
                         {"function", {{"name", call.name}, {"arguments", json::write_compact(call.arguments)}}}};
    if (call.provider_metadata) {
      const json::Value& metadata = *call.provider_metadata;
      entry["provider_metadata"] = metadata;
      if (metadata.contains(signature_at) && metadata.at(signature_at).is_string()) {
        entry["extra_content"] = {{"thought_signature", metadata.at(signature_at)}};
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace orvane::agent
