#pragma once
// How a request body differs per model family, and the URLs of the
// OpenAI-style endpoints. Stateless; the body edits change the caller's JSON
// object in place. Model ids are compared ASCII lower-cased unless noted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "config/ai/provider_records.h"

namespace orvane::ai {

// gpt-5*, o1*, o3*, o4*.
bool is_openai_reasoning_model(std::string_view model);
// "none", "minimal" or "high" for the Responses API.
std::string responses_reasoning_effort_for_model(std::string_view model);
// Reasoning models: no temperature, `reasoning` {effort} and `text`
// {verbosity low}; other models: `temperature`.
void build_responses_options(nlohmann::json& body, std::string_view model, double temperature, std::string_view effort);

// OpenRouter: `reasoning` by the base model (the part before ":", exact case).
void apply_reasoning_options(nlohmann::json& body);
// OpenRouter: `provider` routing for an "only" or "prefer" preference.
void openrouter_provider_routing(nlohmann::json& body, const std::optional<config::OpenRouterRoutePreference>& route);
// Kimi's K2.5 and K2.6 models (a case-sensitive "k2.5" or "k2.6" in the
// id), which run at temperature 0.6 with their thinking off.
bool is_kimi_k2_thinking_model(std::string_view model);
// "service_tier": "fast" when the settings' tier, trimmed, is exactly "fast".
void apply_fast_service_tier(nlohmann::json& body, const std::optional<std::string>& service_tier);
// `thinking` {type disabled}, `reasoning_content` removed.
void disable_thinking(nlohmann::json& body);
// `max_tokens` moved to `max_completion_tokens`, thinking off for MiniMax-M3,
// temperature clamped into 0..2.
void apply_minimax_request_params(nlohmann::json& body, std::string_view model);

// Gemini 3 Pro: a model id holding "gemini-3" and "-pro" or "pro-latest".
bool is_gemini_3_pro(std::string_view model);
nlohmann::json gemini_thinking_config(std::string_view model);
double gemini_temperature_for_model(std::string_view model, double temperature);
std::uint32_t gemini_min_output_tokens(std::string_view model, std::uint32_t limit);

// The base without its trailing "/" characters.
std::string_view without_trailing_slashes(std::string_view base);
// Trailing "/" removed, then `path` appended unless it already ends so: a
// base entered with the path, or with a "/" after it, is joined once.
std::string join_path_once(std::string_view base, std::string_view path);
// Trailing "/" removed, then "/chat/completions" appended unless it ends so.
std::string chat_completions_url(std::string_view base);
// Trailing "/" removed; ".../responses" kept, ".../chat/completions" replaced,
// else "/responses" appended.
std::string responses_url(std::string_view base);
// Trimmed, trailing "/" removed, one trailing "/chat/completions" removed.
std::string normalize_api_base_url(std::string_view base);
// "ark_coding", "stepfun" or "openai_compatible" by the known base URLs.
std::string infer_compatible_provider_kind(std::string_view base);
// "minimal" for the Ark plans, else the given effort when not empty.
void compatible_reasoning_effort(nlohmann::json& body, std::string_view base, const std::optional<std::string>& effort);

}  // namespace orvane::ai
