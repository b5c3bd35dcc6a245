#include "chat/wire/model_request_params.h"

#include <nlohmann/json.hpp>

#include "ai/request_shaping.h"
#include "config/ai/provider_settings.h"
#include "core/text.h"

namespace orvane::chat {

namespace {

using nlohmann::json;

json thinking_disabled() { return {{"type", "disabled"}}; }

void move_key(json& body, std::string_view from, std::string_view to) {
  const auto found = body.find(from);
  if (found == body.end()) return;
  json value = std::move(*found);
  body.erase(found);
  body[std::string(to)] = std::move(value);
}

}  // namespace

void apply_model_request_params(json& body, std::string_view provider, std::string_view model) {
  if (provider == "xai") {
    if (auto effort = config::default_reasoning_effort_for_model(model)) body["reasoning_effort"] = *effort;
  } else if (provider == "zhipu" || provider == "mimo" || provider == "mimo_token_plan") {
    body["thinking"] = thinking_disabled();
  } else if (provider == "kimi") {
    if (ai::is_kimi_k2_thinking_model(model)) {
      body["thinking"] = thinking_disabled();
      body["temperature"] = 0.6;
    }
  } else if (provider == "qwen") {
    if (model.find("qwen3") != std::string_view::npos) body["enable_thinking"] = false;
  } else if (provider == "ollama" || provider == "lm_studio") {
    body["think"] = false;
  } else if (provider == "minimax" || provider == "minimax_token_plan") {
    ai::apply_minimax_request_params(body, model);
  } else if (provider == "deepseek") {
    ai::disable_thinking(body);
  } else if (provider == "volcengine") {
    body["reasoning_effort"] = "minimal";
    move_key(body, "max_tokens", "max_output_tokens");
  } else if (provider == "ark_coding") {
    body["reasoning_effort"] = "minimal";
  } else if (provider == "openrouter") {
    ai::apply_reasoning_options(body);
  }
}

void apply_service_tier(json& body, std::string_view provider, const std::optional<std::string>& service_tier) {
  if (provider == "volcengine" && service_tier && core::trim_white_space(*service_tier) == "fast")
    body["service_tier"] = "fast";
}

}  // namespace orvane::chat
