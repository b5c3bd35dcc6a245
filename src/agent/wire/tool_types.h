#pragma once
// A tool as the model is told of it, and one call of a tool as a model turn
// gives it.
#include <optional>
#include <string>

#include "agent/parameter_schema.h"
#include "json/value.h"

namespace orvane::agent {

struct ToolDefinition {
  std::string name{};
  std::string description{};  // written also when empty
  ParameterSchema parameters{};
};

struct ToolCall {
  std::string id{};
  std::string name{};
  json::Value arguments{};
  // Provider details replayed with the call on later requests, e.g.
  // {"gemini": {"id": ..., "thoughtSignature": ...}} or
  // {"openai": {"response_items": [...]}}; may be any value, null included.
  std::optional<json::Value> provider_metadata{};
  bool operator==(const ToolCall&) const = default;
};

}  // namespace orvane::agent
