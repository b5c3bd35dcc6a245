/*
 * Turns the stored configuration into the concrete provider, endpoint, model and credential that a
 * request needs. Small readers at the top answer whether correction is on and which provider is
 * chosen and enabled; the resolvers for chat, the voice assistant and Total Recall build on them.
 * Each resolver checks that the provider is usable before it fills in a record, and stops at the
 * first missing piece with a message. Values follow a common pattern of explicit choice, then
 * configured value, then built-in default, though the exact steps differ by use. Nothing is stored
 * or sent here.
 */
#include "ai/provider_resolution.h"

#include <fmt/format.h>

#include "ai/provider_kinds.h"
#include "config/ai/ai_defaults.h"
#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_settings.h"
#include "config/asr/speech_settings_rules.h"
#include "config/name_tables.h"
#include "core/text.h"

namespace orvane::ai {

namespace {

using config::AppConfig;

// The pointer leads into the given configuration, so it must not outlive it; null means that
// either the AI section or its correction part is absent.
const config::AiCorrectionSettings* correction_settings(const AppConfig& config) {
  return config.ai && config.ai->correction ? &*config.ai->correction : nullptr;
}

// A provider setting that names one: not blank and not "none".
std::optional<std::string> chosen(const std::optional<std::string>& provider) {
  if (!provider || core::is_blank(*provider) || *provider == "none") return std::nullopt;
  return provider;
}

std::string with_display_name(std::string_view format, std::string_view id) {
  // fmt normally checks format strings at compile time, which a parameter does not allow, hence
  // fmt::runtime. A malformed format would throw at run time, so callers should pass fixed texts
  // with a single "{}".
  return fmt::format(fmt::runtime(format), provider_display_name(id));
}

// A login token is left out on purpose: it does not come from the settings but is handed in by the
// caller, and the resolvers treat it in a separate branch.
bool needs_settings_key(CredentialRule rule) {
  return rule == CredentialRule::api_key || rule == CredentialRule::optional_api_key;
}

// The effort and tier of a Codex model setting: the explicit effort, else the
// setting's, else "low"; the tier by the model.
std::pair<std::optional<std::string>, std::optional<std::string>> codex_model_settings(
    std::string& model, const std::optional<std::string>& explicit_effort) {
  // The caller's model string is rewritten to the bare name, with any effort split off. The tier
  // lookup below depends on that, as it is made for the model name alone.
  auto [bare, spec_effort] = config::split_model_and_effort(model);
  model = std::move(bare);
  // An explicit effort that cannot be parsed is not an error; it falls through to the effort in
  // the model setting and then to "low". The result therefore always holds an effort.
  std::optional<std::string> effort = explicit_effort ? config::parse_reasoning_effort(*explicit_effort) : std::nullopt;
  if (!effort) effort = spec_effort ? std::move(spec_effort) : std::optional<std::string>("low");
  return {std::move(effort), config::codex_default_service_tier(model)};
}

// The model the assistant uses when the settings name none; empty: none.
std::string_view assistant_default_model(const LanguageModelProvider& kind) {
  const config::ProviderSettingsRule* rule = provider_settings_rule(kind);
  return rule ? rule->assistant_model : std::string_view();
}

// Correction through the account's member service (its own id, not an
// earlier brand's).
bool corrects_through_member_service(const AppConfig& config) {
  const auto provider = enabled_correction_provider(config);
  // The id's own entry is read here. Going through parse_corrector_provider would give the kind's
  // entry instead, and with it the wrong flag for an earlier name.
  const LanguageModelProvider* entry = provider ? find_language_model_provider(*provider) : nullptr;
  return entry && entry->member_service;
}

// Speech through the account's member service.
bool recognises_through_member_service(const AppConfig& config) {
  const config::SpeechSettingsRule* rule = config::find_speech_settings_rule(config::asr_provider_id(config));
  return rule && rule->member_service;
}

}  // namespace

// Correction is on unless something says otherwise. A value in the nested settings wins over the
// flat key, so false there beats true in the flat one; with neither present the answer is true.
bool ai_correction_switched_on(const AppConfig& config) {
  const auto* correction = correction_settings(config);
  if (correction && correction->enabled) return *correction->enabled;
  return config.legacy_ai_correction.enable_ai_correction.value_or(true);
}

// Same order as the switch above but with the opposite default: with no value in either place,
// function calls are off.
bool correction_uses_function_call(const AppConfig& config) {
  const auto* correction = correction_settings(config);
  if (correction && correction->use_function_call) return *correction->use_function_call;
  return config.legacy_ai_correction.corrector_use_function_call.value_or(false);
}

// There is no flat-key fallback for the provider: without nested correction settings there is
// none. The on/off switch of correction is not consulted, so callers that care must also ask
// ai_correction_switched_on.
std::optional<std::string> enabled_correction_provider(const AppConfig& config) {
  const auto* correction = correction_settings(config);
  if (!correction) return std::nullopt;
  auto provider = chosen(correction->provider);
  if (!provider || !config::is_provider_enabled(config, *provider)) return std::nullopt;
  return provider;
}

// Either side is enough, and correction counts here even while it is switched off; the next
// function is the strict form that needs both sides and the switch.
bool uses_member_service(const AppConfig& config) {
  return corrects_through_member_service(config) || recognises_through_member_service(config);
}

bool uses_member_speech_and_correction(const AppConfig& config, std::string_view trigger_source) {
  // Assistant triggers are ruled out before the settings are read, so even a configuration that
  // uses the member service for both parts gives false for them.
  if (config::is_assistant_trigger_source(trigger_source)) return false;
  return ai_correction_switched_on(config) && recognises_through_member_service(config) &&
         corrects_through_member_service(config);
}

std::optional<std::string> correction_provider_endpoint(const AppConfig& config) {
  const auto provider = enabled_correction_provider(config);
  if (!provider) return std::nullopt;
  // The endpoint the request will use: the configured one (a provider slot
  // included), else the kind's built-in one.
  if (auto endpoint = config::provider_endpoint_from_config(config, *provider)) return endpoint;
  const auto kind = parse_corrector_provider(*provider);
  if (!kind) return std::nullopt;
  std::string endpoint = default_endpoint_for_provider(**kind);
  if (endpoint.empty()) return std::nullopt;
  return endpoint;
}

// An id that has no kind is returned unchanged instead of failing. Otherwise the request passed on
// holds only the endpoint, so client_provider_id must not depend on any other request field being
// filled in here.
std::string correction_client_id(const AppConfig& config, std::string_view id) {
  const auto kind = parse_corrector_provider(id);
  if (!kind) return std::string(id);
  CorrectionRequest request;
  request.endpoint = config::provider_endpoint_from_config(config, id);
  return client_provider_id(**kind, request);
}

// A model that is present is used as it stands. Only an absent one moves on to the correction
// model of the settings rule, and then to the kind's built-in model.
std::string default_correction_model(const std::optional<std::string>& model, const LanguageModelProvider& kind) {
  if (model) return *model;
  const config::ProviderSettingsRule* rule = provider_settings_rule(kind);
  if (rule && !rule->correction_model.empty()) return std::string(rule->correction_model);
  return default_model_for_provider(kind);
}

ProviderRequestFields correction_request_fields(const AppConfig& config, std::string_view id,
                                                const LanguageModelProvider& kind) {
  ProviderRequestFields fields;
  fields.endpoint = config::provider_endpoint_from_config(config, id);
  // The model has to be settled before the route is looked up below, because the OpenRouter route
  // is chosen for that very model.
  fields.model = default_correction_model(config::provider_model_from_config(config, id), kind);
  // For a kind that signs in with a login token the key stays unset here, and the token has to be
  // supplied elsewhere.
  if (needs_settings_key(provider_credential(kind)))
    fields.api_key = config::provider_api_key_from_config(config, id);
  fields.api_version = config::azure_api_version_for_provider(config, id);
  fields.service_tier = config::volcengine_fast_service_tier(config, id);
  fields.reasoning_effort = config::provider_reasoning_effort(config, id);
  fields.openrouter_route = config::openrouter_route_for_model(config, id, fields.model);
  return fields;
}

// Tells what the user selected, even if that provider is disabled;
// enabled_input_assistant_provider adds that check.
std::optional<std::string> input_assistant_provider_setting(const AppConfig& config) {
  if (!config.ai || !config.ai->input_assistant) return std::nullopt;
  return chosen(config.ai->input_assistant->provider);
}

std::optional<std::string> enabled_input_assistant_provider(const AppConfig& config) {
  auto provider = input_assistant_provider_setting(config);
  if (!provider || !config::is_provider_enabled(config, *provider)) return std::nullopt;
  return provider;
}

config::CodexNetworkSettings resolve_codex_network_settings(const AppConfig& config) {
  config::CodexNetworkSettings settings = config::default_codex_network_settings();
  if (config.ai && config.ai->codex_network) {
    // The overlay works field by field: a configuration that stores only proxy_url keeps the
    // default proxy_mode and no_proxy.
    const auto& stored = *config.ai->codex_network;
    if (stored.proxy_mode) settings.proxy_mode = stored.proxy_mode;
    if (stored.proxy_url) settings.proxy_url = stored.proxy_url;
    if (stored.no_proxy) settings.no_proxy = stored.no_proxy;
  }
  return settings;
}

// A provider named in the call takes priority over the saved chat selection, and the two are not
// mixed: provider, model and effort all come from the call or all from the saved settings.
Result<ProviderRequestSettings> normalize_chat_model_selection(const AppConfig& config,
                                                               const std::optional<std::string>& provider,
                                                               const std::optional<std::string>& model,
                                                               const std::optional<std::string>& reasoning_effort,
                                                               const std::optional<std::string>& login_token) {
  std::string chosen_provider = provider ? std::string(core::trim_white_space(*provider)) : std::string();
  if (!chosen_provider.empty()) {
    chosen_provider = core::ascii_lower(chosen_provider);
    const LanguageModelProvider* entry = find_language_model_provider(chosen_provider);
    // An earlier name is replaced by the current id before anything is resolved, so the enabled
    // check, endpoint and key are all looked up under the current one.
    if (entry && entry->earlier_name_of) chosen_provider = entry->earlier_name_of->id;
  }
  std::optional<std::string> chosen_model;
  if (model && !core::trim_white_space(*model).empty()) chosen_model = std::string(core::trim_white_space(*model));
  // A model without a provider is refused rather than paired with the saved provider, which may
  // not offer it. A blank model counts as not given and passes this check.
  if (chosen_model && chosen_provider.empty()) return fail("请选择聊天模型提供商");
  if (!chosen_provider.empty())
    return resolve_provider_request_settings(config, chosen_provider, chosen_model, reasoning_effort, login_token);

  const config::ChatModelSettings* chat = config.ai && config.ai->chat ? &*config.ai->chat : nullptr;
  const std::string saved = chat && chat->provider ? std::string(core::trim_white_space(*chat->provider)) : "";
  if (saved.empty()) return fail("尚未配置聊天模型，请先在聊天页选择模型");
  // "none" is a deliberate choice, so it gets its own message instead of the one for a chat model
  // that was not set up yet.
  if (saved == "none") return fail("聊天模型已被设置为「不使用」，请在聊天页选择模型");
  return resolve_provider_request_settings(config, saved, chat->model, chat->reasoning_effort, login_token);
}

// The checks run from general to specific: provider enabled, kind known, chat supported, endpoint,
// model, credential. The user sees only the first problem, so changing the order changes which
// message appears.
Result<ProviderRequestSettings> resolve_provider_request_settings(const AppConfig& config, std::string_view provider,
                                                                  const std::optional<std::string>& model,
                                                                  const std::optional<std::string>& reasoning_effort,
                                                                  const std::optional<std::string>& login_token) {
  if (!config::is_provider_enabled(config, provider)) return fail(with_display_name("请先在「模型」页面启用 {}", provider));
  const auto kind = parse_corrector_provider(provider);
  if (!kind) return fail(fmt::format("不支持的提供商: {}", kind.error()));
  if ((*kind)->correction_only) return fail("Orvane API Key 提供商暂不支持聊天页，请切换到支持工具调用的模型");
  const bool is_codex = is_codex_provider(provider);

  ProviderRequestSettings settings;
  settings.provider = std::string(provider);
  settings.is_codex = is_codex;
  settings.endpoint =
      config::provider_endpoint_from_config(config, provider).value_or(default_endpoint_for_provider(**kind));
  // Codex ids may go on without an endpoint, since they run through the local runtime; other
  // providers need an address to send to.
  if (!is_codex && core::is_blank(settings.endpoint))
    return fail(with_display_name("请先在「模型」页面配置{}的 API Endpoint", provider));

  // The caller's model comes first, then the configured one, then the kind's default. For a Codex
  // id the result may still carry an effort, which is split off further down.
  if (model && !core::is_blank(*model)) {
    settings.model = std::string(core::trim_white_space(*model));
  } else {
    settings.model = config::provider_model_from_config(config, provider).value_or(default_model_for_provider(**kind));
  }
  if (core::is_blank(settings.model)) return fail(with_display_name("请先在「模型」页面配置{}模型", provider));

  const CredentialRule credential = provider_credential(**kind);
  // The credential rule decides where api_key comes from: the trimmed login token or the settings.
  // Under a rule that is neither, api_key stays unset and the call goes on.
  if (credential == CredentialRule::login_token) {
    if (!login_token || core::is_blank(*login_token)) return fail("请先登录 Orvane 账号后再使用会员模型");
    settings.api_key = std::string(core::trim_white_space(*login_token));
  } else if (needs_settings_key(credential)) {
    settings.api_key = config::provider_api_key_from_config(config, provider);
    if (!settings.api_key) return fail(with_display_name("请先在「模型」页面配置{}的 API Key", provider));
  }

  if (is_codex) {
    // This shortens settings.model in place, so it must come after the model is chosen and before
    // the route lookup below, which then sees the bare name.
    auto [effort, tier] = codex_model_settings(settings.model, reasoning_effort);
    settings.reasoning_effort = std::move(effort);
    settings.codex_service_tier = std::move(tier);
  }
  settings.openrouter_route = config::openrouter_route_for_model(config, provider, settings.model);
  settings.service_tier = config::volcengine_fast_service_tier(config, provider);
  settings.codex_home_mode = codex_auth_mode_label(provider);
  settings.codex_network = resolve_codex_network_settings(config);
  return settings;
}

// Resolves the assistant's own provider setting, so no provider or model is passed in. The model
// comes from the assistant settings, then the assistant default of the kind, then the kind's
// general default.
Result<ProviderRequestSettings> resolve_assistant_request_settings(const AppConfig& config,
                                                                   const std::optional<std::string>& login_token) {
  const auto provider = enabled_input_assistant_provider(config);
  if (!provider) return fail("no input-assistant provider is configured and enabled");
  const auto kind = parse_corrector_provider(*provider);
  if (!kind) return fail(fmt::format("provider {}: {}", *provider, kind.error()));
  if ((*kind)->correction_only) return fail(fmt::format("provider {} does not support the voice assistant", *provider));

  ProviderRequestSettings settings;
  settings.provider = *provider;
  settings.is_codex = is_codex_provider(*provider);
  const auto configured_endpoint = config::provider_endpoint_from_config(config, *provider);
  // For the member service the configured address is only a base: the agent path is added to it,
  // and the account service's address stands in when none is configured.
  if ((*kind)->member_service) {
    settings.endpoint =
        member_agent_endpoint(configured_endpoint.value_or(std::string(config::kAccountApiBaseUrl)), false);
  } else {
    settings.endpoint = configured_endpoint.value_or(default_endpoint_for_provider(**kind));
  }
  if (auto model = config::input_assistant_model(config, *provider)) {
    settings.model = std::string(core::trim_white_space(*model));
  } else if (!assistant_default_model(**kind).empty()) {
    settings.model = assistant_default_model(**kind);
  } else {
    settings.model = default_model_for_provider(**kind);
  }

  const CredentialRule credential = provider_credential(**kind);
  if (credential == CredentialRule::login_token) {
    if (!login_token || core::is_blank(*login_token))
      return fail(fmt::format("provider {} needs a signed-in account", *provider));
    settings.api_key = std::string(core::trim_white_space(*login_token));
  } else if (needs_settings_key(credential)) {
    settings.api_key = config::provider_api_key_from_config(config, *provider);
    if (!settings.api_key) return fail(fmt::format("provider {} has no API key", *provider));
  }

  settings.service_tier = config::volcengine_fast_service_tier(config, *provider);
  LocalCodexModelSettings codex = resolve_local_codex_model_settings(config, *provider, settings.model);
  settings.reasoning_effort = std::move(codex.reasoning_effort);
  settings.codex_service_tier = std::move(codex.service_tier);
  settings.openrouter_route = config::openrouter_route_for_model(config, *provider, settings.model);
  settings.codex_home_mode = codex_auth_mode_label(*provider);
  // Only Codex runs get the user's proxy settings; for other providers the record holds the
  // defaults, so stored Codex proxy values do not show up in their settings.
  settings.codex_network =
      settings.is_codex ? resolve_codex_network_settings(config) : config::default_codex_network_settings();
  return settings;
}

// Uses the assistant's provider but needs one that accepts images, which is tested before any
// endpoint or key is read.
Result<TotalRecallModelSettings> resolve_total_recall_model(const AppConfig& config,
                                                            const std::optional<std::string>& login_token) {
  const auto provider = enabled_input_assistant_provider(config);
  if (!provider)
    return fail("未配置可用的 AI 模型，请先在「智能」页面配置并启用一个支持图片的模型供应商");
  const auto kind = parse_corrector_provider(*provider);
  if (!kind) return fail(fmt::format("不支持的提供商: {}", kind.error()));
  if (!wire_provider(*provider).takes_images)
    return fail("当前模型不支持图片学习，请在「智能」页面切换支持视觉输入的模型");
  if ((*kind)->correction_only) return fail("Orvane提供商暂不支持全面回忆学习，请切换支持图片的模型供应商");

  TotalRecallModelSettings settings;
  settings.provider = *provider;
  const auto configured_endpoint = config::provider_endpoint_from_config(config, *provider);
  const auto model = config::input_assistant_model(config, *provider);
  if ((*kind)->member_service) {
    // The true selects the Total Recall path; resolve_assistant_request_settings passes false for
    // the same base.
    settings.endpoint =
        member_agent_endpoint(configured_endpoint.value_or(std::string(config::kAccountApiBaseUrl)), true);
    settings.model = model.value_or(std::string(assistant_default_model(**kind)));
    if (!login_token) return fail(with_display_name("请先在「智能」页面配置{}的 API Key", *provider));
    settings.api_key = login_token;
  } else {
    settings.endpoint = configured_endpoint.value_or(default_endpoint_for_provider(**kind));
    if (model) {
      settings.model = *model;
    } else if (!assistant_default_model(**kind).empty()) {
      settings.model = assistant_default_model(**kind);
    } else {
      // Unlike the assistant, this does not fall back to the kind's general default model; with no
      // configured model and no assistant default it fails.
      return fail(with_display_name("请先在「智能」页面配置{}模型", *provider));
    }
    if (needs_settings_key(provider_credential(**kind))) {
      settings.api_key = config::provider_api_key_from_config(config, *provider);
      if (!settings.api_key) return fail(with_display_name("请先在「智能」页面配置{}的 API Key", *provider));
    }
  }
  settings.service_tier = config::volcengine_fast_service_tier(config, *provider);
  LocalCodexModelSettings codex = resolve_local_codex_model_settings(config, *provider, settings.model);
  settings.reasoning_effort = std::move(codex.reasoning_effort);
  settings.codex_service_tier = std::move(codex.service_tier);
  return settings;
}

LocalCodexModelSettings resolve_local_codex_model_settings(const AppConfig& config, std::string_view provider,
                                                           std::string_view model_spec) {
  // Other providers get both fields empty, which lets callers assign the result without testing
  // for Codex first.
  if (!is_codex_provider(provider)) return {};
  const auto* assistant = config.ai && config.ai->input_assistant ? &*config.ai->input_assistant : nullptr;
  // The split works on this copy, so the caller's model keeps any effort written into it, whereas
  // resolve_provider_request_settings stores the bare name. An effort in the assistant settings
  // wins over the one in the model.
  std::string model(model_spec);
  auto [effort, tier] = codex_model_settings(model, assistant ? assistant->reasoning_effort : std::nullopt);
  return {std::move(effort), std::move(tier)};
}

// Accepts a bare base or an address that already has a path, so applying it twice does not add the
// path twice. With base B, "B/" and false give "B/v1/member/agent/completions", and feeding that
// back with false returns it unchanged.
std::string member_agent_endpoint(std::string_view base, bool total_recall) {
  static constexpr std::string_view kAgentPath = "/v1/member/agent/completions";
  static constexpr std::string_view kTotalRecallPath = "/v1/member/agent/total-recall/completions";
  std::string_view trimmed = core::trim_white_space(base).empty() ? config::kAccountApiBaseUrl : base;
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  // A Total Recall address stays one: the agent's requests are built on it again.
  if (trimmed.ends_with(kTotalRecallPath)) return std::string(trimmed);
  if (trimmed.ends_with(kAgentPath)) {
    if (!total_recall) return std::string(trimmed);
    // The agent path is cut off before the longer one is added: "B/v1/member/agent/completions"
    // with true becomes "B/v1/member/agent/total-recall/completions". Without the cut, both paths
    // would follow each other.
    trimmed.remove_suffix(kAgentPath.size());
  }
  return std::string(trimmed) + std::string(total_recall ? kTotalRecallPath : kAgentPath);
}

}  // namespace orvane::ai
