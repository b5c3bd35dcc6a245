/*
 * Chooses between two configured keys: an explicit access method settles it, and for other values
 * the endpoint text and then the presence of keys decide.
 */
#include "asr/cloud/mimo/mimo_key.h"

#include "core/text.h"

namespace orvane::asr::cloud {

namespace {

std::optional<std::string_view> trimmed(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return core::trim_white_space(*value);
}

// Treats a key made of white space like an absent one, so callers test one condition.
std::optional<std::string_view> non_empty(std::optional<std::string_view> key) {
  if (!key || key->empty()) return std::nullopt;
  return key;
}

}  // namespace

bool mimo_uses_token_plan(const config::MimoAsrConfig& section) {
  const std::string_view method = trimmed(section.access_method).value_or("");
  if (method == "api") return false;
  if (method == "token_plan") return true;
  // A present endpoint ends the decision here, even a blank one, whose search finds nothing and
  // gives false.
  if (section.endpoint) return trimmed(section.endpoint)->find("token-plan") != std::string_view::npos;
  const auto api_key = non_empty(trimmed(section.api_key));
  if (api_key || !section.token_plan_api_key) return false;
  return non_empty(trimmed(section.token_plan_api_key)).has_value();
}

std::optional<std::string_view> mimo_asr_effective_api_key(const config::MimoAsrConfig& section) {
  const std::string_view method = trimmed(section.access_method).value_or("");
  if (method == "api") return non_empty(trimmed(section.api_key));
  if (method == "token_plan") return non_empty(trimmed(section.token_plan_api_key));
  // A missing API key leads to the token-plan key even when the endpoint lacks "token-plan".
  if (mimo_uses_token_plan(section) || !section.api_key) return non_empty(trimmed(section.token_plan_api_key));
  return non_empty(trimmed(section.api_key));
}

}  // namespace orvane::asr::cloud
