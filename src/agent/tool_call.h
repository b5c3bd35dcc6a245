#pragma once
// One tool call of a model turn, as the answer readers give it.
#include <optional>
#include <string>

#include "json/value.h"

namespace orvane::agent {

struct ToolCall {
  std::string id{};
  std::string name{};
  json::Value arguments{};
  // Provider details replayed with the call on later requests, e.g.
  // {"gemini": {"id": ..., "thoughtSignature": ...}}.
  std::optional<json::Value> provider_metadata{};
  bool operator==(const ToolCall&) const = default;
};

}  // namespace orvane::agent
