#pragma once
// What one successful tool execution gives. A failed execution gives only
// its error text.
#include <cstdint>
#include <optional>
#include <string>

#include "json/value.h"

namespace orvane::agent {

struct ToolResult {
  std::string title{};    // short label of the call, for events and traces
  std::string output{};   // the text given to the model
  std::string preview{};  // the shorter text shown to the user
  // Structured extras the callers read ("screenshot_path", "screenshot_paths",
  // "images", "attachment_count", "plan_steps", ...); keys sorted.
  std::optional<json::Value> data{};
  bool truncated = false;         // the tool itself returned only part (a page), or the registry trimmed it
  std::uint64_t duration_ms = 0;  // measured by the registry, whatever the tool put there
  bool operator==(const ToolResult&) const = default;
};

}  // namespace orvane::agent
