/*
 * Checks how a saved configuration becomes the settings of a request: provider, model, endpoint,
 * key and reasoning effort, for chat, picture learning, the input assistant and correction. Each
 * test starts from configured(), fills in the few provider slots it needs, and often goes on
 * changing the same object, so later checks depend on the steps before them. Refusals are tested
 * beside successes, since the order in which requirements are checked decides the message a user
 * sees. No request is sent; the functions under test only read the configuration and, for the
 * member service, a login token passed in.
 */
#include "ai/provider_resolution.h"
#include "provider_kind.h"
#include "support/speech_section.h"

#include <gtest/gtest.h>

namespace orvane::ai {
namespace {

using config::AiProviderConfig;
using config::AppConfig;

// The smallest configuration the tests can build on: the ai, providers and correction sections
// exist, so tests may dereference them, but no provider slot, chat choice, assistant or login is
// set.
AppConfig configured() {
  AppConfig config;
  auto& ai = config.ai.emplace();
  ai.providers.emplace();
  ai.correction.emplace();
  return config;
}

// Returns the slot, creating it when empty and keeping what it holds otherwise, so a second call
// does not wipe an earlier key. The reference points into the configuration and lasts as long as
// that slot stays filled.
AiProviderConfig& slot(std::optional<AiProviderConfig>& place) { return place ? *place : place.emplace(); }

TEST(ChatSelection, ArgumentsFirstThenTheSavedChoice) {
  AppConfig config = configured();
  config.ai->chat = config::ChatModelSettings{"openai", "gpt-5.4", std::nullopt, std::nullopt};
  // A model argument without a provider is refused even though openai is saved: arguments are not
  // completed from the saved choice.
  EXPECT_EQ(normalize_chat_model_selection(config, std::nullopt, "m", std::nullopt, std::nullopt).error(),
            "请选择聊天模型提供商");
  // "Codex" as an argument is the local runtime; saved the same way it names no provider.
  slot(config.ai->providers->local_codex).enabled = true;
  // The argument is trimmed and folded to local_codex, and "OFF" becomes the effort "none". With
  // no model given, the default appears without an effort suffix.
  const auto codex = normalize_chat_model_selection(config, " Codex ", std::nullopt, "OFF", std::nullopt);
  ASSERT_TRUE(codex.has_value()) << codex.error();
  EXPECT_EQ(codex->provider, "local_codex");
  EXPECT_EQ(codex->model, "gpt-5.5");
  EXPECT_EQ(codex->reasoning_effort, "none");
  EXPECT_EQ(codex->endpoint, "");
  EXPECT_TRUE(codex->is_codex);
  // The saved provider gets no such folding. "Codex" matches no slot, and the message shows the
  // unknown name because display names are matched exactly.
  config.ai->chat->provider = "Codex";
  EXPECT_EQ(normalize_chat_model_selection(config, std::nullopt, std::nullopt, std::nullopt, std::nullopt).error(),
            "请先在「模型」页面启用 未知");
  // "none" is a deliberate choice to use no chat model and has its own message, distinct from the
  // one below for a configuration without a chat section.
  config.ai->chat->provider = "none";
  EXPECT_EQ(normalize_chat_model_selection(config, std::nullopt, std::nullopt, std::nullopt, std::nullopt).error(),
            "聊天模型已被设置为「不使用」，请在聊天页选择模型");
  config.ai->chat.reset();
  EXPECT_EQ(normalize_chat_model_selection(config, std::nullopt, std::nullopt, std::nullopt, std::nullopt).error(),
            "尚未配置聊天模型，请先在聊天页选择模型");
}

TEST(ChatSelection, KeysEndpointsAndKinds) {
  AppConfig config = configured();
  // Enabling the slot is enough for Ollama: no key is demanded, and the endpoint and model come
  // from the kind's defaults.
  slot(config.ai->providers->ollama).enabled = true;
  const auto ollama = resolve_provider_request_settings(config, "ollama", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(ollama.has_value()) << ollama.error();
  EXPECT_EQ(ollama->api_key, std::nullopt);
  EXPECT_EQ(ollama->endpoint, "http://localhost:11434");
  EXPECT_EQ(ollama->model, "llama3.2");

  // The checks have an order. Without a slot the user is told to enable the provider; once it is
  // enabled, the next refusal asks for the key.
  EXPECT_EQ(resolve_provider_request_settings(config, "openai", std::nullopt, std::nullopt, std::nullopt).error(),
            "请先在「模型」页面启用 OpenAI");
  slot(config.ai->providers->openai).enabled = true;
  EXPECT_EQ(resolve_provider_request_settings(config, "openai", std::nullopt, std::nullopt, std::nullopt).error(),
            "请先在「模型」页面配置OpenAI的 API Key");

  auto& openrouter = slot(config.ai->providers->openrouter);
  // The slot is not marked enabled here, yet the provider resolves: a stored key is sufficient.
  openrouter.api_key = "k";
  const auto routed = resolve_provider_request_settings(config, "openrouter", " m ", "high", std::nullopt);
  ASSERT_TRUE(routed.has_value()) << routed.error();
  EXPECT_EQ(routed->model, "m");
  // The requested "high" is dropped for OpenRouter, while the model is kept and trimmed from " m "
  // to "m".
  EXPECT_EQ(routed->reasoning_effort, std::nullopt);

  // This provider's key lives in the legacy section. It is set so that the refusal below is about
  // chat support and not about a missing key.
  config.legacy_ai_correction.corrector_orvane_api_key = "k";
  EXPECT_EQ(resolve_provider_request_settings(config, "orvane", std::nullopt, std::nullopt, std::nullopt).error(),
            "Orvane API Key 提供商暂不支持聊天页，请切换到支持工具调用的模型");
}

TEST(TotalRecallModel, RefusesProvidersWithoutPictures) {
  AppConfig config = configured();
  // With no assistant section there is no model to use, which gives a different message from a
  // model that cannot take pictures.
  EXPECT_EQ(resolve_total_recall_model(config, std::nullopt).error(),
            "未配置可用的 AI 模型，请先在「智能」页面配置并启用一个支持图片的模型供应商");
  auto& assistant = config.ai->input_assistant.emplace();
  assistant.provider = "deepseek";
  // The model's name suggests vision, but the refusal below still comes: for deepseek the name
  // does not help.
  assistant.model = "vision-model";
  slot(config.ai->providers->deepseek).api_key = "k";
  EXPECT_EQ(resolve_total_recall_model(config, std::nullopt).error(),
            "当前模型不支持图片学习，请在「智能」页面切换支持视觉输入的模型");
  config.ai->input_assistant->provider = "azure_openai";
  auto& azure = slot(config.ai->providers->azure_openai);
  azure.api_key = "k";
  // The slot's model differs from the assistant's on purpose. The result is "vision-model", so the
  // assistant's choice wins over the slot's.
  azure.model = "gpt-4o";
  const auto resolved = resolve_total_recall_model(config, std::nullopt);
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  // No endpoint was configured for Azure; resolution still succeeds and passes on an empty one.
  EXPECT_EQ(resolved->endpoint, "");
  EXPECT_EQ(resolved->model, "vision-model");
  // The member service needs a signed-in user as well as a token. The token then serves as the
  // key, and the address is the picture-learning one, not the general agent one.
  config.auth.emplace().user.emplace();
  config.ai->input_assistant->provider = "orvane_member";
  const auto member = resolve_total_recall_model(config, "token");
  ASSERT_TRUE(member.has_value()) << member.error();
  EXPECT_EQ(member->endpoint, "https://api.orvane.app/v1/member/agent/total-recall/completions");
  EXPECT_EQ(member->api_key, "token");
}

TEST(AssistantSettings, ProvidersKeysDefaultsAndRefusals) {
  AppConfig config = configured();
  auto& assistant = config.ai->input_assistant.emplace();
  // A provider setting and a fragment its error must contain; fragments leave the rest of the
  // wording free to change.
  struct Refusal {
    std::optional<std::string> provider;
    std::string_view why;
  };
  // Without an enabled provider, with the correction-only kind or without a key, nothing runs.
  config.legacy_ai_correction.corrector_orvane_api_key = "k";
  // Unset, "none", blank and a provider that was not enabled all count as having no provider. The
  // other two rows fail later, for what the provider supports and for the missing login token.
  for (const Refusal& refusal : {Refusal{std::nullopt, "no input-assistant provider"}, Refusal{"none", "no input"},
                                 Refusal{"  ", "no input"}, Refusal{"openai", "no input"},
                                 Refusal{"orvane", "does not support"}, Refusal{"orvane_member", "signed-in"}}) {
    SCOPED_TRACE(refusal.provider.value_or("<unset>"));
    assistant.provider = refusal.provider;
    // The user is added just for the last row, which still lacks a token. It stays in the
    // configuration, and the member check at the end of this test relies on it.
    if (refusal.provider == "orvane_member") config.auth.emplace().user.emplace();
    const auto settings = resolve_assistant_request_settings(config, std::nullopt);
    ASSERT_FALSE(settings.has_value());
    EXPECT_NE(settings.error().find(refusal.why), std::string::npos) << settings.error();
  }
  assistant.provider = "deepseek";
  // Enabled without a key is a different failure from not enabled: the provider is recognised, and
  // the message names the missing key.
  slot(config.ai->providers->deepseek).enabled = true;
  EXPECT_NE(resolve_assistant_request_settings(config, std::nullopt).error().find("no API key"), std::string::npos);

  // The local Ollama server needs no key; the kind's endpoint and model fill in.
  assistant.provider = "ollama";
  slot(config.ai->providers->ollama).enabled = true;
  const auto ollama = resolve_assistant_request_settings(config, std::nullopt);
  ASSERT_TRUE(ollama.has_value()) << ollama.error();
  EXPECT_EQ(ollama->endpoint, "http://localhost:11434");
  EXPECT_EQ(ollama->model, "llama3.2");
  EXPECT_EQ(ollama->api_key, std::nullopt);
  // The Codex home mode is filled in even for a provider that is not Codex.
  EXPECT_EQ(ollama->codex_home_mode, "system");
  EXPECT_EQ(assistant_timeout_secs(ollama->provider), 600u);

  assistant.provider = "local_codex";
  slot(config.ai->providers->local_codex).enabled = true;
  const auto codex = resolve_assistant_request_settings(config, std::nullopt);
  ASSERT_TRUE(codex.has_value()) << codex.error();
  EXPECT_EQ(codex->endpoint, "");
  // The model keeps its ":low" suffix here and the effort is reported separately as well, unlike
  // the chat selection, which returned "gpt-5.5".
  EXPECT_EQ(codex->model, "gpt-5.5:low");
  EXPECT_EQ(codex->reasoning_effort, "low");
  EXPECT_EQ(assistant_timeout_secs(codex->provider), 900u);

  // The assistant's own model comes first; the member service runs on the login token.
  assistant.provider = "orvane_member";
  // Until now the assistant had no model, so the kinds' defaults applied. This one replaces the
  // default and is trimmed.
  assistant.model = " orvane-max ";
  const auto member = resolve_assistant_request_settings(config, "token");
  ASSERT_TRUE(member.has_value()) << member.error();
  EXPECT_EQ(member->endpoint, "https://api.orvane.app/v1/member/agent/completions");
  EXPECT_EQ(member->model, "orvane-max");
  EXPECT_EQ(member->api_key, "token");
  EXPECT_EQ(assistant_timeout_secs(member->provider), 900u);
}

TEST(CorrectionProvider, EnabledProviderMemberTestsAndTheWarmUpEndpoint) {
  AppConfig config = configured();
  config.ai->correction->enabled = false;
  config.ai->correction->provider = "deepseek";
  // A chosen provider with neither key nor enabled slot does not count; the stored key below makes
  // it count although correction is switched off.
  EXPECT_EQ(enabled_correction_provider(config), std::nullopt);
  auto& deepseek = slot(config.ai->providers->deepseek);
  deepseek.api_key = "k";
  EXPECT_EQ(enabled_correction_provider(config), "deepseek");  // whether it is switched on is the caller's
  EXPECT_FALSE(ai_correction_switched_on(config));
  // The warm-up opens the endpoint the request will use: the slot's.
  deepseek.endpoint = "https://proxy.example/v1";
  EXPECT_EQ(correction_provider_endpoint(config), "https://proxy.example/v1");
  // Without an address in the slot, the kind's built-in one is used.
  deepseek.endpoint.reset();
  EXPECT_EQ(correction_provider_endpoint(config), "https://api.deepseek.com/v1");

  config.ai->correction->enabled = true;
  config.ai->correction->provider = "orvane_member";
  // Speech is moved to the member service too, since the combined check below concerns both speech
  // and correction.
  test::patch_speech_section(config, {{"provider", "orvane_member"}});
  config.auth.emplace().user.emplace();
  EXPECT_TRUE(uses_member_service(config));
  EXPECT_TRUE(uses_member_speech_and_correction(config, "keyboard_presshold"));
  // With the same settings, the assistant's trigger is not counted as member speech plus
  // correction.
  EXPECT_FALSE(uses_member_speech_and_correction(config, "keyboard_presshold_assistant"));
}

TEST(CorrectionProvider, RequestFieldsFollowTheLookupsAndTheCredentialRule) {
  AppConfig config = configured();
  auto& custom = slot(config.ai->providers->custom_api);
  // An endpoint that already includes the chat path is handed on unchanged; the key is trimmed
  // from " sk " to "sk". The model stays empty because neither the slot nor the kind supplies one.
  custom.endpoint = "https://mine/v1/chat/completions";
  custom.api_key = " sk ";
  const auto fields = correction_request_fields(config, "custom_api", *kind_of("custom_api"));
  EXPECT_EQ(fields.model, "");
  EXPECT_EQ(fields.endpoint, "https://mine/v1/chat/completions");
  EXPECT_EQ(fields.api_key, "sk");
  auto& ollama = slot(config.ai->providers->ollama);
  // A key saved for a provider that takes none must be left out of the request fields.
  ollama.api_key = "never sent";
  EXPECT_EQ(correction_request_fields(config, "ollama", *kind_of("ollama")).api_key, std::nullopt);
  EXPECT_EQ(correction_request_fields(config, "openai", *kind_of("openai")).model, "gpt-5.4-mini");
  EXPECT_EQ(correction_request_fields(config, "orvane", *kind_of("orvane")).model, "orvane");
  EXPECT_EQ(default_correction_model(std::nullopt, *kind_of("orvane_member")), "orvane-flash");
  // An unset flag means function calls are off. The switch sits in the legacy section, not in the
  // newer ai section.
  EXPECT_FALSE(correction_uses_function_call(config));
  config.legacy_ai_correction.corrector_use_function_call = true;
  EXPECT_TRUE(correction_uses_function_call(config));
}

TEST(MemberAgentEndpoint, KeepsATotalRecallAddressAndSwitchesAnAgentOne) {
  struct Case {
    const char* base;
    bool total_recall;
    const char* url;
  };
  // A blank base gives the service's own address, and trailing slashes are removed before the path
  // is joined. A full agent address is switched when picture learning is asked for, but a full
  // picture-learning address stays as it is even when the flag is false.
  const Case cases[] = {
      {"  ", false, "https://api.orvane.app/v1/member/agent/completions"},
      {"https://m/", true, "https://m/v1/member/agent/total-recall/completions"},
      {"https://m/v1/member/agent/completions/", false, "https://m/v1/member/agent/completions"},
      {"https://m/v1/member/agent/completions", true, "https://m/v1/member/agent/total-recall/completions"},
      {"https://m/v1/member/agent/total-recall/completions", false, "https://m/v1/member/agent/total-recall/completions"},
  };
  for (const auto& c : cases) EXPECT_EQ(member_agent_endpoint(c.base, c.total_recall), c.url) << c.base;
}

}  // namespace
}  // namespace orvane::ai

namespace orvane::ai {
namespace {

// The setting wins over the suffix in the model: "Off" with gpt-5.5:high gives "none". A blank
// setting counts as unset, so gpt-5.3:high gives "high", and gpt-5.4 with neither falls to "low".
// The second value depends on the model: gpt-5.5 and gpt-5.4 get "priority", gpt-5.3 gets nothing.
TEST(LocalCodexModelSettings, EffortFromTheSettingThenTheSpecificationThenLow) {
  config::AppConfig config = configured();
  auto& assistant = config.ai->input_assistant.emplace();
  assistant.reasoning_effort = "Off";
  EXPECT_EQ(resolve_local_codex_model_settings(config, "local_codex", "gpt-5.5:high"),
            (LocalCodexModelSettings{"none", "priority"}));
  assistant.reasoning_effort = "   ";
  EXPECT_EQ(resolve_local_codex_model_settings(config, " Codex ", "gpt-5.3:high"),
            (LocalCodexModelSettings{"high", std::nullopt}));
  EXPECT_EQ(resolve_local_codex_model_settings(config, "codex_oauth", "gpt-5.4"),
            (LocalCodexModelSettings{"low", "priority"}));
  // For a provider that is not Codex both fields stay at their defaults, and the ":high" suffix is
  // ignored.
  EXPECT_EQ(resolve_local_codex_model_settings(config, "deepseek", "gpt-5.4:high"), LocalCodexModelSettings{});
}

}  // namespace
}  // namespace orvane::ai
