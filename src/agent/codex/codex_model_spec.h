#pragma once
// The model, reasoning effort and service tier of a Codex run, read from a
// model text such as "gpt-5.5:low".
#include <optional>
#include <string>
#include <string_view>

namespace orvane::agent::codex {

inline constexpr std::string_view kDefaultCodexModelSpec = "gpt-5.5:low";

struct CodexModelSpec {
  std::string model;
  std::string reasoning_effort;
  std::optional<std::string> service_tier;  // "priority" or none
  bool operator==(const CodexModelSpec&) const = default;
};

// A valid `effort` wins over the model text's own ":effort"; without either the effort is "low".
CodexModelSpec codex_model_spec(std::string_view model_text, std::optional<std::string_view> effort = std::nullopt);
std::optional<std::string> codex_service_tier_for_model(std::string_view model);

}  // namespace orvane::agent::codex
