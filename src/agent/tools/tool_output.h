#pragma once
// What one successful tool execution gives.
#include <cstdint>
#include <optional>
#include <string>

#include "json/value.h"

namespace orvane::agent {

struct ToolOutput {
  std::string title{};
  std::string output{};   // the text given to the model
  std::string preview{};  // the shorter text shown to the user
  std::optional<json::Value> extra{};  // tool-specific details ("images", "screenshot_path", "plan_steps", ...)
  std::uint64_t duration_ms = 0;
  bool truncated = false;  // the output was cut to the output budget
};

}  // namespace orvane::agent
