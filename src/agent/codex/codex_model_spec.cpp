/*
 * Turns a model text and an optional separate effort into the model, effort and service tier of a
 * run. The tier is looked up last because it depends on the final model name.
 */
#include "agent/codex/codex_model_spec.h"

#include "config/ai/provider_settings.h"
#include "core/text.h"

namespace orvane::agent::codex {

std::optional<std::string> codex_service_tier_for_model(std::string_view model) {
  return config::codex_default_service_tier(model);
}

CodexModelSpec codex_model_spec(std::string_view model_text, std::optional<std::string_view> effort) {
  model_text = core::trim_white_space(model_text);
  if (model_text.empty()) model_text = kDefaultCodexModelSpec;
  CodexModelSpec result;
  if (auto given = effort ? config::parse_reasoning_effort(*effort) : std::nullopt) {
    // Cuts at the first colon: "gpt-5.5:low" with a valid separate effort keeps "gpt-5.5" and
    // drops "low". A text such as ":low" leaves no name and takes the fixed one.
    result.model = core::trim_white_space(model_text.substr(0, model_text.find(':')));
    if (result.model.empty()) result.model = "gpt-5.5";
    result.reasoning_effort = std::move(*given);
  } else if (auto [model, own_effort] = config::split_model_and_effort(model_text); own_effort) {
    result.model = std::move(model);
    result.reasoning_effort = std::move(*own_effort);
  } else {
    result.model = model_text;
    result.reasoning_effort = "low";
  }
  result.service_tier = codex_service_tier_for_model(result.model);
  return result;
}

}  // namespace orvane::agent::codex
