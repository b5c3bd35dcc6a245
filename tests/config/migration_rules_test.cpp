#include <gtest/gtest.h>

#include "config/ai/ai_defaults.h"
#include "config/ai/provider_presets.h"
#include "config/asr/speech_section_parts.h"
#include "config/config_utilities.h"
#include "config/migration/ai_normalization.h"
#include "config/migration/legacy_ai_section.h"
#include "config/migration/migrate_config.h"
#include "log/log.h"
#include "support/speech_section.h"

namespace orvane::config {
namespace {

TEST(CorrectionSwitches, NestedSwitchesFoldIntoOne) {
  const struct {
    std::optional<bool> enabled, presshold, toggle;
    bool result;
    const char* log;
  } cases[] = {
      {true, true, false, false,
       "[Config Migration] AI correction (nested): not all switches enabled (global=true, presshold=true, "
       "toggle=false), disabling"},
      {std::nullopt, true, true, false,
       "[Config Migration] AI correction (nested): not all switches enabled (global=false, presshold=true, "
       "toggle=true), disabling"},
      {true, true, true, true, "[Config Migration] AI correction (nested): all switches were enabled, keeping enabled"},
      {false, std::nullopt, std::nullopt, false, nullptr},
      {std::nullopt, std::nullopt, std::nullopt, true, nullptr},
  };
  for (const auto& c : cases) {
    log::Capture capture;
    AiCorrectionSettings settings;
    settings.enabled = c.enabled;
    settings.enabled_presshold = c.presshold;
    settings.enabled_toggle = c.toggle;
    const AiCorrectionSettings out = migrate_nested_correction_switches(settings);
    EXPECT_EQ(out.enabled, c.result);
    EXPECT_FALSE(out.enabled_presshold || out.enabled_toggle);
    EXPECT_EQ(capture.messages(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
    EXPECT_EQ(migrate_nested_correction_switches(out), out);
  }
}

TEST(CorrectionSwitches, FunctionCallFollowsACustomisedPrompt) {
  AiCorrectionSettings settings;
  settings.system_prompt = std::string(default_correction_prompt) + "\n  ";
  EXPECT_EQ(migrate_nested_correction_switches(settings).use_function_call, false);
  settings.system_prompt = "Fix it.";
  EXPECT_EQ(migrate_nested_correction_switches(settings).use_function_call, true);
  settings.use_function_call = false;
  EXPECT_EQ(migrate_nested_correction_switches(settings).use_function_call, false);
  EXPECT_EQ(default_correction_prompt.size(), 738u);
}

TEST(MemoryLearningAndCodexNetwork, ScopesAndProxyModes) {
  MemoryLearningSettings all;
  all.capture_scope = "all_apps";
  EXPECT_EQ(normalize_memory_learning(all).enabled_apps,
            (std::vector<std::string>{"wechat", "wecom", "feishu", "dingtalk"}));
  all.enabled_apps = std::vector<std::string>{};
  EXPECT_EQ(normalize_memory_learning(all).enabled_apps, std::vector<std::string>{});
  MemoryLearningSettings communication;
  communication.capture_scope = "communication_apps";
  const MemoryLearningSettings normalised = normalize_memory_learning(communication);
  EXPECT_EQ(normalised.capture_scope, "communication_apps");
  EXPECT_EQ(normalised.enabled_apps->size(), 3u);
  EXPECT_EQ(normalize_memory_learning(MemoryLearningSettings{}), default_memory_learning_settings());

  const std::pair<std::optional<std::string>, std::string> modes[] = {
      {" Manual ", "manual"}, {"SYSTEM", "auto"}, {"none", "auto"}, {"disabled", "disabled"}, {std::nullopt, "auto"}};
  for (const auto& [mode, normalised_mode] : modes) EXPECT_EQ(normalize_codex_proxy_mode(mode), normalised_mode);
  EXPECT_EQ(normalize_codex_network(CodexNetworkSettings{}), default_codex_network_settings());
}

AiProviders with_ark(std::optional<std::string> endpoint, std::optional<std::string> key) {
  AiProviders providers;
  providers.ark_coding = AiProviderConfig{};
  providers.ark_coding->endpoint = std::move(endpoint);
  providers.ark_coding->api_key = std::move(key);
  return providers;
}

TEST(ProviderEndpoints, ArkPlanAndMiniMaxRewrites) {
  const std::string agent(ark_agent_plan_url);
  const std::string coding(ark_coding_plan_url);
  const struct {
    std::optional<std::string> endpoint;
    std::optional<std::string> key;
    std::optional<std::string> result;
    bool planned;
  } cases[] = {
      {std::nullopt, "k", coding, true},
      {agent + "/// ", "k", coding, true},
      {agent + " /", "k", agent + " /", true},
      {"https://ARK.CN-BEIJING.VOLCES.COM/api/plan/v3", "k", "https://ARK.CN-BEIJING.VOLCES.COM/api/plan/v3", true},
      {"https://proxy.example/v3", "k", "https://proxy.example/v3", true},
      {std::nullopt, " ", agent, false},
  };
  for (const auto& c : cases) {
    const AiProviderConfig slot = *migrate_provider_endpoints(with_ark(c.endpoint, c.key)).ark_coding;
    EXPECT_EQ(slot.endpoint, c.result);
    EXPECT_EQ(slot.ark_plan.has_value(), c.planned);
    if (c.planned) {
      EXPECT_EQ(*slot.ark_plan, (ArkPlanAccessConfig{"coding_plan", std::nullopt, c.key}));
    }
  }
  AiProviders minimax;
  minimax.minimax_token_plan = AiProviderConfig{};
  minimax.minimax_token_plan->endpoint = std::string(minimax_international_url) + "/";
  minimax.minimax = minimax.minimax_token_plan;
  const AiProviders out = migrate_provider_endpoints(minimax);
  EXPECT_EQ(out.minimax_token_plan->endpoint, std::string(minimax_mainland_url));
  EXPECT_EQ(out.minimax->endpoint, std::string(minimax_international_url) + "/");
  EXPECT_EQ(ai_provider_presets().ark_coding->endpoint, agent);
  EXPECT_EQ(ai_provider_presets().minimax->endpoint, std::string(minimax_mainland_url));
}

TEST(ProviderEndpoints, MergeFillsFromPresetsAndCleansLists) {
  AiProviders providers;
  providers.openai = AiProviderConfig{};
  providers.openai->custom_models = std::vector<std::string>{"a", "b", "a", "A"};
  providers.local_codex = AiProviderConfig{};
  providers.local_codex->local_codex_profiles = std::vector<LocalCodexSavedProfile>{
      {"1", " gpt ", "High", std::nullopt}, {"2", "gpt", "high", ""}, {"3", "gpt", "low", std::nullopt}};
  const AiProviders out = migrate_provider_endpoints(providers);
  EXPECT_EQ(out.openai->custom_models, (std::vector<std::string>{"a", "b", "A"}));
  ASSERT_EQ(out.local_codex->local_codex_profiles->size(), 2u);
  EXPECT_EQ(out.local_codex->local_codex_profiles->front().model, " gpt ");
  EXPECT_EQ(out.deepseek->endpoint, ai_provider_presets().deepseek->endpoint);
  EXPECT_EQ(out.deepseek->api_key, std::nullopt);
  EXPECT_EQ(out.azure_openai, std::nullopt);
  EXPECT_EQ(migrate_provider_endpoints(out), out);

  AiProviderConfig ark;
  ark.api_key = "fallback";
  ark.ark_plan = ArkPlanAccessConfig{"agent_plan", " ", "coding"};
  EXPECT_EQ(ark_coding_api_key(ark), "fallback");
  EXPECT_EQ(ark_plan_base_url(ark), std::string(ark_agent_plan_url));
}

TEST(NormalizeAiConfig, CompletesAnEmptySectionAndFollowsTheCorrectionProvider) {
  const AiConfig empty = normalize_ai_config(AiConfig{});
  EXPECT_EQ(empty.correction, default_ai_correction_settings());
  EXPECT_EQ(empty.input_assistant->use_dictionary, true);
  EXPECT_EQ(empty.input_assistant->use_memory, true);
  EXPECT_EQ(empty.memory_learning, default_memory_learning_settings());
  EXPECT_EQ(empty.codex_network, default_codex_network_settings());
  EXPECT_EQ(empty.personal_preference_enabled, true);
  EXPECT_EQ(empty.providers->azure_openai, std::nullopt);
  EXPECT_EQ(normalize_ai_config(empty), empty);

  AiConfig follows;
  follows.correction = AiCorrectionSettings{};
  follows.correction->provider = "deepseek";
  follows.input_assistant = InputAssistantSettings{};
  follows.input_assistant->use_dictionary = false;
  const AiConfig out = normalize_ai_config(follows);
  EXPECT_EQ(out.input_assistant->provider, "deepseek");
  EXPECT_EQ(out.input_assistant->model, "deepseek-v4-flash");
  EXPECT_EQ(out.input_assistant->use_memory, false);
  follows.correction->provider = "stepfun";
  EXPECT_EQ(normalize_ai_config(follows).input_assistant->model, std::nullopt);
}

TEST(NormalizeAiConfig, ManagedLocalCodexMovesToTheSignInSlot) {
  AiConfig ai;
  ai.correction = AiCorrectionSettings{};
  ai.correction->provider = "local_codex";
  ai.providers = AiProviders{};
  ai.providers->local_codex = AiProviderConfig{};
  ai.providers->local_codex->codex_auth_mode = "managed";
  ai.providers->local_codex->model = "M";
  ai.providers->local_codex->enabled = true;
  AiConfig out = normalize_ai_config(ai);
  EXPECT_EQ(out.providers->codex_oauth->model, "M");
  EXPECT_EQ(out.providers->codex_oauth->enabled, true);
  EXPECT_EQ(out.providers->codex_oauth->service_tier, "priority");
  EXPECT_EQ(out.providers->local_codex->enabled, false);
  EXPECT_EQ(out.providers->local_codex->codex_auth_mode, std::nullopt);
  EXPECT_EQ(out.correction->provider, "codex_oauth");
  ai.providers->local_codex->codex_auth_mode = "Managed";
  EXPECT_EQ(normalize_ai_config(ai).correction->provider, "local_codex");
}

TEST(LegacyAiSection, BuildsFromFlatKeys) {
  AppConfig config;
  LegacyAiCorrectionKeys& legacy = config.legacy_ai_correction;
  legacy.corrector_system_prompt = "\n" + std::string(default_correction_prompt) + "\n\n";
  legacy.corrector_openai_model = "gpt-4o";
  legacy.corrector_deepseek_model = "deepseek-v4-flash";
  legacy.custom_models_kimi = std::vector<std::string>{"k1"};
  legacy.corrector_kimi_model = "k1";
  legacy.corrector_api_key = "generic";
  legacy.ai_chat_use_dictionary = false;
  legacy.corrector_qwen_model = "qwen3.5-max";
  log::Capture capture;
  const AiConfig ai = build_ai_config_from_legacy(config, EnabledProviders{{"kimi", true}});
  // The Qwen model is rewritten before the user-model rule sees it.
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{
                "[Config Migration] Adding user model 'gpt-4o' to custom_models (default: 'gpt-5.4-mini')",
                "[Config Migration] Adding user model 'qwen3.7-max' to custom_models (default: 'qwen3.6-flash')"}));
  EXPECT_EQ(ai.correction->use_function_call, false);
  EXPECT_EQ(ai.providers->openai->custom_models, std::vector<std::string>{"gpt-4o"});
  EXPECT_EQ(ai.providers->deepseek->custom_models, std::nullopt);
  EXPECT_EQ(ai.providers->kimi->custom_models, std::vector<std::string>{"k1"});
  EXPECT_EQ(ai.providers->kimi->enabled, true);
  EXPECT_EQ(ai.providers->openai->enabled, std::nullopt);
  EXPECT_EQ(ai.providers->local_codex->enabled, false);
  EXPECT_EQ(ai.providers->volcengine->api_key, "generic");
  EXPECT_EQ(ai.providers->openai->api_key, std::nullopt);
  EXPECT_EQ(ai.providers->qwen->model, "qwen3.7-max");
  EXPECT_EQ(ai.providers->openrouter->model, "openai/gpt-4o-mini");
  EXPECT_EQ(ai.input_assistant->use_dictionary, false);
  EXPECT_EQ(ai.input_assistant->use_memory, false);
}

TEST(LegacyAiSection, DerivedFieldsMirrorTheSection) {
  AiConfig ai = default_ai_section();
  ai.providers->deepseek->api_key = "K";
  const LegacyAiCorrectionKeys legacy = derive_legacy_ai_fields(ai);
  EXPECT_EQ(legacy.corrector_deepseek_api_key, "K");
  EXPECT_EQ(legacy.corrector_api_key, std::nullopt);
  EXPECT_EQ(legacy.enabled_providers, (EnabledProviders{{"codex_oauth", false}, {"local_codex", false}}));

  AiProviders only_others;
  only_others.gemini = AiProviderConfig{};
  only_others.gemini->enabled = true;
  only_others.stepfun = only_others.gemini;
  AiConfig others;
  others.providers = only_others;
  EXPECT_EQ(derive_legacy_ai_fields(others).enabled_providers, std::nullopt);
}

TEST(MigrateConfig, VersionStepsAndEveryLoadRules) {
  AppConfig v0;
  {
    log::Capture capture;
    const AppConfig out = migrate_config(v0);
    EXPECT_EQ(capture.messages().at(0), "[Config Migration] Migrating from version 1 to 3");
    EXPECT_EQ(capture.messages().at(1), "[Config Migration] Migrating from v1 to v3 (nested AI config)");
    EXPECT_EQ(out.remove_trailing_period, false);
    EXPECT_EQ(out.config_version, 3u);
  }
  AppConfig v3 = default_app_config();
  v3.ai.reset();
  log::Capture capture;
  EXPECT_EQ(migrate_config(v3).ai, normalize_ai_config(default_ai_section()));
  for (const std::string& line : capture.messages()) EXPECT_FALSE(line.starts_with("[Config Migration] Migrating")) << line;

  const struct {
    std::optional<bool> switch_on;
    std::optional<bool> legacy_enabled;
    bool on;
  } mouse[] = {{true, std::nullopt, true}, {std::nullopt, true, true}, {false, true, false}, {std::nullopt, std::nullopt, false}};
  for (const auto& c : mouse) {
    AppConfig config = v3;
    config.enable_mouse_trigger = c.switch_on;
    config.mouse_trigger = MouseTriggerConfig{c.legacy_enabled, MouseButton::left, std::nullopt};
    const AppConfig out = migrate_config(config);
    EXPECT_EQ(out.enable_mouse_trigger, c.on);
    EXPECT_EQ(out.mouse_trigger, c.on ? std::optional(default_mouse_trigger_config()) : std::nullopt);
  }

  AppConfig speech = v3;
  orvane::test::patch_speech_section(speech, {{"provider", "soniox"}});
  SonioxAsrConfig& soniox = soniox_settings(*speech.asr);
  soniox.enabled.reset();
  soniox.model = "stt-rt-v4-beta";
  const AppConfig out = migrate_config(speech);
  EXPECT_EQ(soniox_settings(*out.asr).enabled, true);
  EXPECT_EQ(soniox_settings(*out.asr).model, "stt-rt-v4-beta");
}

TEST(ConfigUtilities, FieldPaths) {
  json::Value root{{"theme", "light"}, {"language", "zh"}};
  EXPECT_TRUE(set_json_field_by_path(root, "theme", "dark"));
  EXPECT_EQ(root["theme"], "dark");
  EXPECT_TRUE(set_json_field_by_path(root, "network.proxy_mode", "none"));
  EXPECT_EQ(root["network"], (json::Value{{"proxy_mode", "none"}}));
  EXPECT_EQ(set_json_field_by_path(root, "theme.x", 1).error(), "Cannot set field 'theme.x': parent is not an object");
  EXPECT_EQ(set_json_field_by_path(root, "theme.x.y", 1).error(),
            "Cannot navigate to 'theme.x.y': intermediate value is not an object");
  EXPECT_TRUE(set_json_field_by_path(root, "a..b", 1));
  EXPECT_EQ(root["a"][""]["b"], 1);

  EXPECT_EQ(write_edition_capabilities(edition_capabilities(" Internal ")).size(), 7u);
  const json::Value released = write_edition_capabilities(edition_capabilities("public"));
  EXPECT_EQ(released["chat"], true);
  EXPECT_EQ(released["developer_settings"], false);
}

}  // namespace
}  // namespace orvane::config
