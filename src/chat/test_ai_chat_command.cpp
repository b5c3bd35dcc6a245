/*
 * Sends one question through the language model set up in the passed configuration and turns the
 * outcome into text for the user. The command settles provider, kind, endpoint, model and
 * credential in that order and returns the first failure as a message. Only after those checks
 * does it gather the prompt inputs and send the request, so a refused test costs neither file
 * reads nor network traffic. The helpers in the unnamed namespace settle single values or log,
 * while the prompt and report builders work from their arguments alone.
 */
#include "chat/test_ai_chat_command.h"

#include <fmt/format.h>

#include "ai/correction_test.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "ai/providers/provider_registry.h"
#include "chat/ai_chat.h"
#include "chat/log_target.h"
#include "config/ai/builtin_prompts.h"
#include "config/ai/provider_settings.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::chat {

namespace {


// Text made only of white space counts as absent; other text is passed on as it came, untrimmed.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text || core::trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

// The message with the provider's display name in place of "{}".
std::string naming(std::string_view format, std::string_view display_name) {
  // The format is a parameter, not a compile-time constant, hence fmt::runtime. A malformed one,
  // such as a lone brace, throws at run time.
  return fmt::format(fmt::runtime(format), display_name);
}

// Which sections of the given configuration are there; never a key's value.
void log_configuration_shape(const config::AppConfig& config) {
  // Each pointer is null as soon as its parent section is missing, so the log lines below can test
  // one pointer instead of the whole chain.
  const config::AiConfig* ai = config.ai ? &*config.ai : nullptr;
  const config::AiProviders* providers = ai && ai->providers ? &*ai->providers : nullptr;
  const config::AiProviderConfig* volcengine = providers && providers->volcengine ? &*providers->volcengine : nullptr;
  const std::optional<std::string> volcengine_model = volcengine ? volcengine->model : std::nullopt;
  log::debug(kLogTarget, "[Test AI Chat] config.ai is_some: {}", ai != nullptr);
  log::debug(kLogTarget, "[Test AI Chat] ai.correction is_some: {}", ai && ai->correction);
  log::debug(kLogTarget, "[Test AI Chat] ai.providers is_some: {}", providers != nullptr);
  log::debug(kLogTarget, "[Test AI Chat] providers.volcengine is_some: {}", volcengine != nullptr);
  log::debug(kLogTarget, "[Test AI Chat] volcengine.model: {}",
             volcengine_model ? fmt::format("Some({})", core::debug_quoted(*volcengine_model)) : "None");
  log::debug(kLogTarget, "[Test AI Chat] volcengine.api_key is_some: {}", volcengine && volcengine->api_key);
}

// The model the assistant asks for, or none when the kind has no default.
std::optional<std::string> assistant_model(const config::AppConfig& config, const std::string& id,
                                           const ai::LanguageModelProvider& kind) {
  // A model set in the configuration wins over the kind's default.
  if (auto model = config::input_assistant_model(config, id)) return model;
  const config::ProviderSettingsRule* rule = ai::provider_settings_rule(kind);
  // An empty default in the rule means there is none; the command then asks the user to configure
  // a model instead of sending an empty name.
  if (rule && !rule->assistant_model.empty()) return std::string(rule->assistant_model);
  return std::nullopt;
}

// Picks the credential by the kind's rule: the caller's login token, the key in the edited
// configuration, or nothing. An empty result is not an error here; the command decides whether the
// kind can do without one.
std::optional<std::string> assistant_key(const config::AppConfig& config, const std::string& id,
                                         const ai::LanguageModelProvider& kind,
                                         const std::optional<std::string>& login_token) {
  switch (ai::provider_credential(kind)) {
    case ai::CredentialRule::none: return std::nullopt;
    case ai::CredentialRule::login_token: return non_blank(login_token);
    case ai::CredentialRule::api_key:
    case ai::CredentialRule::optional_api_key: return config::provider_api_key_from_config(config, id);
  }
  // Reached only with a value outside the cases above; without it the function could end with no
  // return value.
  return std::nullopt;
}

}  // namespace

std::string voice_assistant_system_prompt(const AssistantPromptInputs& inputs) {
  return config::append_dictionary_and_preference_prompt(config::BUILTIN_ASSISTANT_PROMPT, std::nullopt, inputs.skills,
                                                         inputs.dictionary_text, inputs.style_text,
                                                         config::PromptMode::assistant);
}

std::string ai_chat_test_report(std::string_view provider, std::string_view model, std::string_view context,
                                std::string_view question, std::string_view answer, std::chrono::milliseconds elapsed,
                                const AiChatUsage& usage) {
  // The report line takes three plain counts, so partial usage is treated as none. With prompt 12
  // and completion 5 but no total, no counts are passed on.
  std::optional<ai::TokenUsage> counted;
  if (usage.prompt_tokens && usage.completion_tokens && usage.total_tokens)
    counted = ai::TokenUsage{*usage.prompt_tokens, *usage.completion_tokens, *usage.total_tokens};
  // Dividing by 1000.0 keeps the fraction: 1234 ms shows as "1.23秒 (1234ms)".
  return fmt::format(
      "✅ 测试成功！\n\n提供商：{}\n模型：{}\n\n上下文：{}\n\n问题/指令：{}\n\nAI 回复：{}\n\n⏱️ 耗时：{:.2f}秒 ({}ms){}", provider,
      model, context.empty() ? std::string_view("(无)") : context, question, answer,
      static_cast<double>(elapsed.count()) / 1000.0, elapsed.count(), ai::token_usage_report_line(counted));
}

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once it suspends.
boost::asio::awaitable<Result<std::string>> test_ai_chat_command(config::AppConfig config, std::string context,
                                                                 std::string question, AiChatTestSources sources) {
  // Both lengths are bytes, not characters: "你好" in UTF-8 counts as 6.
  log::info(kLogTarget, "[Test AI Chat] Starting test, context length: {}, question length: {}", context.size(),
            question.size());
  const auto provider = ai::enabled_input_assistant_provider(config);
  if (!provider) co_return fail("未配置可用的 AI 模型，请先在「智能」页面配置并启用一个模型供应商");
  const std::string_view name = ai::provider_display_name(*provider);
  log::debug(kLogTarget, "[Test AI Chat] Provider: {} ({})", *provider, name);
  log_configuration_shape(config);

  const auto kind = ai::parse_corrector_provider(*provider);
  if (!kind) co_return fail(fmt::format("不支持的提供商: {}", kind.error()));
  // Kinds that only do correction are turned away before the model and key checks, so the user is
  // told to switch provider, not to fill in settings that would not help.
  if ((*kind)->correction_only)
    co_return fail("Orvane提供商暂不支持 AI 助手功能，请在「智能」页面切换其他模型供应商");
  const std::string endpoint =
      config::provider_endpoint_from_config(config, *provider).value_or(ai::default_endpoint_for_provider(**kind));
  const auto model = assistant_model(config, *provider, **kind);
  if (!model) co_return fail(naming("请先在「智能」页面配置{}模型", name));
  const auto api_key = assistant_key(config, *provider, **kind, sources.login_token);
  log::debug(kLogTarget, "[Test AI Chat] Model: {}, Endpoint: {}, API Key exists: {}", *model, endpoint,
             api_key.has_value());
  // Only a local server may go without a credential. A kind whose key is optional but which is not
  // local still stops here when the key is missing.
  if (!api_key && !(*kind)->local_server) co_return fail(naming("请先在「智能」页面配置{}的 API Key", name));

  AssistantPromptInputs inputs;
  // The coroutine's own thread is not held up by the reads. Without a callback the inputs stay
  // empty and the prompt is built from them all the same.
  if (sources.prompt_inputs) inputs = co_await core::runtime::spawn_blocking(std::move(sources.prompt_inputs));
  std::string system_prompt = voice_assistant_system_prompt(inputs);

  // Started after the prompt is built, so the reported time covers the request and not the file
  // reads. The steady clock is not disturbed by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  // Context, question and model are copied, not moved, because the report needs them after the
  // request has been given away.
  AiChatRequest request{
      .provider = *provider,
      .api_key = api_key,
      .endpoint = endpoint,
      .model = *model,
      .system_prompt = std::move(system_prompt),
      .context = context,
      .question = question,
      .context_is_input_box = false,
      .image = std::nullopt,
      .service_tier = config::volcengine_fast_service_tier(config, *provider),
      .openrouter_route = config::openrouter_route_for_model(config, *provider, *model),
  };
  auto reply = co_await send_ai_chat_request(std::move(request));
  if (!reply) co_return fail(std::move(reply.error()));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  log::info(kLogTarget, "[Test AI Chat] Test completed in {:.2f}s", static_cast<double>(elapsed.count()) / 1000.0);
  co_return ai_chat_test_report(*provider, *model, context, question, reply->text, elapsed, reply->usage);
}

}  // namespace orvane::chat
