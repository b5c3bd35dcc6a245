#pragma once
// One call of a tool as a model answer gives it, in any wire format.
#include <optional>
#include <string>

#include "json/value.h"

namespace orvane::ai::wire {

// The JSON module, which an `ai::json` of nlohmann's would hide here.
namespace json = ::orvane::json;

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

}  // namespace orvane::ai::wire
