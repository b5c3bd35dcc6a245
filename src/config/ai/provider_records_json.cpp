#include "config/ai/provider_records_json.h"

#include <tuple>

#include "config/ai/provider_ids.h"
#include "json/record.h"

// How the provider table and its records sit in config.json, described once;
// every reader (text, parsed value; object and array form) and writer derives
// from these tables. "null" rows are written as null while absent, "omit" rows
// are left out while absent.
namespace orvane::config {

// A slot of the provider table, keyed by an id of the provider-id table
// (anything else does not compile).
template <class M>
consteval auto provider_slot_field(std::string_view id, M AiProviders::*member) {
  return json::field(provider_slot_id(id), member, json::defaulted);
}

}  // namespace orvane::config

namespace orvane::json {

template <>
struct RecordTraits<config::ArkPlanAccessConfig> {
  using T = config::ArkPlanAccessConfig;
  static constexpr std::string_view name = "ArkPlanAccessConfig";
  static constexpr auto fields = std::tuple{
      field("access_method", &T::access_method, defaulted, omit_when_absent),
      field("agent_plan_api_key", &T::agent_plan_api_key, defaulted, omit_when_absent),
      field("coding_plan_api_key", &T::coding_plan_api_key, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::OpenRouterRoutePreference> {
  using T = config::OpenRouterRoutePreference;
  static constexpr std::string_view name = "OpenRouterRoutePreference";
  static constexpr auto fields = std::tuple{field("mode", &T::mode, defaulted, omit_when_absent),
                                            field("provider_tag", &T::provider_tag, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::LocalCodexSavedProfile> {
  using T = config::LocalCodexSavedProfile;
  static constexpr std::string_view name = "LocalCodexSavedProfile";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("model", &T::model),
      field("reasoning_effort", &T::reasoning_effort),
      field("service_tier", &T::service_tier, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::AiProviderConfig> {
  using T = config::AiProviderConfig;
  static constexpr std::string_view name = "AiProviderConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &T::enabled, defaulted),
      field("endpoint", &T::endpoint, defaulted),
      field("api_key", &T::api_key, defaulted),
      field("ark_plan", &T::ark_plan, defaulted, omit_when_absent),
      field("model", &T::model, defaulted),
      field("custom_models", &T::custom_models, defaulted, omit_when_absent),
      field("local_codex_profiles", &T::local_codex_profiles, defaulted, omit_when_absent),
      field("api_version", &T::api_version, defaulted, omit_when_absent),
      field("service_tier", &T::service_tier, defaulted, omit_when_absent),
      field("codex_auth_mode", &T::codex_auth_mode, defaulted, omit_when_absent),
      field("openrouter_routes", &T::openrouter_routes, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::CustomProvider> {
  using T = config::CustomProvider;
  static constexpr std::string_view name = "CustomProvider";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name, defaulted),
      field("enabled", &T::enabled, defaulted),
      field("endpoint", &T::endpoint, defaulted),
      field("api_key", &T::api_key, defaulted),
      field("model", &T::model, defaulted),
      field("models", &T::models, defaulted),
      field("reasoning_effort", &T::reasoning_effort, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::OrvaneProviderConfig> {
  using T = config::OrvaneProviderConfig;
  static constexpr std::string_view name = "OrvaneProviderConfig";
  // Two trailing positions of the array form belong to no member.
  static constexpr auto fields = std::tuple{field("enabled", &T::enabled, defaulted),
                                            field("api_key", &T::api_key, defaulted), reserved(), reserved()};
};

template <>
struct RecordTraits<config::OrvaneMemberProviderConfig> {
  using T = config::OrvaneMemberProviderConfig;
  static constexpr std::string_view name = "OrvaneMemberProviderConfig";
  static constexpr auto fields =
      std::tuple{field("enabled", &T::enabled, defaulted), field("model", &T::model, defaulted)};
};

template <>
struct RecordTraits<config::AiProviders> {
  using T = config::AiProviders;
  static constexpr std::string_view name = "AiProviders";
  static constexpr auto fields = std::tuple{
      config::provider_slot_field("volcengine", &T::volcengine),
      config::provider_slot_field("openai", &T::openai),
      config::provider_slot_field("xai", &T::xai),
      config::provider_slot_field("zhipu", &T::zhipu),
      config::provider_slot_field("deepseek", &T::deepseek),
      config::provider_slot_field("qwen", &T::qwen),
      config::provider_slot_field("kimi", &T::kimi),
      config::provider_slot_field("minimax", &T::minimax),
      config::provider_slot_field("minimax_token_plan", &T::minimax_token_plan),
      config::provider_slot_field("siliconflow", &T::siliconflow),
      config::provider_slot_field("mimo", &T::mimo),
      config::provider_slot_field("mimo_token_plan", &T::mimo_token_plan),
      config::provider_slot_field("ark_coding", &T::ark_coding),
      config::provider_slot_field("stepfun", &T::stepfun),
      config::provider_slot_field("openai_compatible", &T::openai_compatible),
      config::provider_slot_field("openrouter", &T::openrouter),
      config::provider_slot_field("ollama", &T::ollama),
      config::provider_slot_field("local_codex", &T::local_codex),
      config::provider_slot_field("codex_oauth", &T::codex_oauth),
      config::provider_slot_field("orvane", &T::orvane),
      config::provider_slot_field("orvane_member", &T::orvane_member),
      config::provider_slot_field("kestova_member", &T::kestova_member),
      config::provider_slot_field("gemini", &T::gemini),
      config::provider_slot_field("claude", &T::claude),
      config::provider_slot_field("azure_openai", &T::azure_openai),
      config::provider_slot_field("custom_api", &T::custom_api),
      config::provider_slot_field("lm_studio", &T::lm_studio),
      field("custom_providers", &T::custom_providers, defaulted, omit_when_absent)};
};

// The codecs the header declares.
template struct RecordCodec<config::ArkPlanAccessConfig>;
template struct RecordCodec<config::OpenRouterRoutePreference>;
template struct RecordCodec<config::LocalCodexSavedProfile>;
template struct RecordCodec<config::AiProviderConfig>;
template struct RecordCodec<config::CustomProvider>;
template struct RecordCodec<config::OrvaneProviderConfig>;
template struct RecordCodec<config::OrvaneMemberProviderConfig>;
template struct RecordCodec<config::AiProviders>;

}  // namespace orvane::json
