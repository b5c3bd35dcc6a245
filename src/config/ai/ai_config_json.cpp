#include "config/ai/ai_config_json.h"

#include <tuple>

#include "json/record.h"

// How the AI section sits in config.json, described once (see
// provider_records_json.cpp for the provider table): reading from text or a
// parsed value, in object or array form, and writing pretty, compact or as a
// value all derive from these tables.
namespace orvane::json {

template <>
struct RecordTraits<config::AiCorrectionSettings> {
  using T = config::AiCorrectionSettings;
  static constexpr std::string_view name = "AiCorrectionSettings";
  static constexpr auto fields = std::tuple{
      field("enabled", &T::enabled, defaulted),
      field("enabled_presshold", &T::enabled_presshold, defaulted),
      field("enabled_toggle", &T::enabled_toggle, defaulted),
      field("provider", &T::provider, defaulted),
      field("use_function_call", &T::use_function_call, defaulted),
      field("use_custom_prompt", &T::use_custom_prompt, defaulted, omit_when_absent),
      field("timeout_secs", &T::timeout_secs, defaulted, omit_when_absent),
      field("temperature", &T::temperature, defaulted, omit_when_absent),
      field("max_output_tokens", &T::max_output_tokens, defaulted, omit_when_absent),
      field("system_prompt", &T::system_prompt, defaulted, omit_when_absent),
      field("system_prompt_text", &T::system_prompt_text, defaulted, omit_when_absent),
      field("user_prompt", &T::user_prompt, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::InputAssistantSettings> {
  using T = config::InputAssistantSettings;
  static constexpr std::string_view name = "InputAssistantSettings";
  static constexpr auto fields = std::tuple{
      field("provider", &T::provider, defaulted),
      field("model", &T::model, defaulted),
      field("reasoning_effort", &T::reasoning_effort, defaulted, omit_when_absent),
      field("service_tier", &T::service_tier, defaulted, omit_when_absent),
      field("use_dictionary", &T::use_dictionary, defaulted),
      field("use_memory", &T::use_memory, defaulted),
      field("agent_mode_enabled", &T::agent_mode_enabled, defaulted),
      field("use_screenshot", &T::use_screenshot, defaulted)};
};

template <>
struct RecordTraits<config::ChatModelSettings> {
  using T = config::ChatModelSettings;
  static constexpr std::string_view name = "ChatModelSettings";
  static constexpr auto fields = std::tuple{
      field("provider", &T::provider, defaulted),
      field("model", &T::model, defaulted),
      field("reasoning_effort", &T::reasoning_effort, defaulted, omit_when_absent),
      field("service_tier", &T::service_tier, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::CodexNetworkSettings> {
  using T = config::CodexNetworkSettings;
  static constexpr std::string_view name = "CodexNetworkSettings";
  static constexpr auto fields = std::tuple{field("proxy_mode", &T::proxy_mode, defaulted, omit_when_absent),
                                            field("proxy_url", &T::proxy_url, defaulted, omit_when_absent),
                                            field("no_proxy", &T::no_proxy, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::MemoryLearningCustomApp> {
  using T = config::MemoryLearningCustomApp;
  static constexpr std::string_view name = "MemoryLearningCustomApp";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("label", &T::label),
      field("app_name", &T::app_name, defaulted, omit_when_absent),
      field("bundle_id", &T::bundle_id, defaulted, omit_when_absent),
      field("executable_path", &T::executable_path, defaulted, omit_when_absent),
      field("executable_basename", &T::executable_basename, defaulted, omit_when_absent),
      field("app_user_model_id", &T::app_user_model_id, defaulted, omit_when_absent),
      field("package_family_name", &T::package_family_name, defaulted, omit_when_absent),
      field("package_full_name", &T::package_full_name, defaulted, omit_when_absent),
      field("install_location", &T::install_location, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::MemoryLearningSettings> {
  using T = config::MemoryLearningSettings;
  static constexpr std::string_view name = "MemoryLearningSettings";
  // The sixth to ninth elements of the array form belong to no member.
  static constexpr auto fields = std::tuple{
      field("total_recall_enabled", &T::total_recall_enabled, defaulted),
      field("total_recall_confirmed", &T::total_recall_confirmed, defaulted, omit_when_absent),
      field("capture_scope", &T::capture_scope, defaulted),
      field("enabled_apps", &T::enabled_apps, defaulted, omit_when_absent),
      field("custom_apps", &T::custom_apps, defaulted, omit_when_absent),
      reserved(),
      reserved(),
      reserved(),
      reserved(),
      field("recall_homepage_visible", &T::recall_homepage_visible, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<config::AiConfig> {
  using T = config::AiConfig;
  static constexpr std::string_view name = "AiConfig";
  // The ninth and tenth elements of the array form belong to no member.
  static constexpr auto fields = std::tuple{
      field("correction", &T::correction, defaulted),
      field("providers", &T::providers, defaulted),
      field("input_assistant", &T::input_assistant, defaulted),
      field("chat", &T::chat, defaulted),
      field("memory_learning", &T::memory_learning, defaulted),
      field("codex_network", &T::codex_network, defaulted),
      field("personal_preference", &T::personal_preference, defaulted),
      field("personal_preference_enabled", &T::personal_preference_enabled, defaulted),
      reserved(),
      reserved()};
};

// The codecs the header declares.
template struct RecordCodec<config::AiCorrectionSettings>;
template struct RecordCodec<config::InputAssistantSettings>;
template struct RecordCodec<config::ChatModelSettings>;
template struct RecordCodec<config::CodexNetworkSettings>;
template struct RecordCodec<config::MemoryLearningCustomApp>;
template struct RecordCodec<config::MemoryLearningSettings>;
template struct RecordCodec<config::AiConfig>;

}  // namespace orvane::json
