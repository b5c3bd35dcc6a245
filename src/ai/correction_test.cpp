/*
 * Runs one real correction with a given configuration and turns the outcome into text for the
 * user. The provider, model and credential are checked first, so that a gap in the settings ends
 * with its own message and no request. The request then takes the same path as a normal
 * correction, including its single retry. Success becomes a report; a failure is first joined with
 * its status, then classified by the words in that text.
 */
#include "ai/correction_test.h"

#include <fmt/format.h>

#include "ai/corrector/correction_entry.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "config/ai/provider_settings.h"
#include "ai/log_target.h"
#include "ai/providers/provider_registry.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"
#include "net/failure_text_table.h"

namespace orvane::ai {

namespace {

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text || core::trim_white_space(*text).empty()) return std::nullopt;
  // Blank only counts as absent; other text comes back untrimmed, so " a " keeps its spaces.
  return text;
}

// `ai.correction.provider`, else the flat `corrector_provider`, as stored.
std::optional<std::string> tested_provider(const config::AppConfig& config) {
  if (config.ai && config.ai->correction) {
    // A blank nested value does not hide the flat one: with "  " here the lookup goes on to
    // `corrector_provider`.
    if (auto provider = non_blank(config.ai->correction->provider)) return provider;
  }
  return non_blank(config.legacy_ai_correction.corrector_provider);
}

// The settings of the tested request, or the message that stops the test
// before anything is sent.
Result<ProviderRequestFields> tested_fields(const config::AppConfig& config, const std::string& id,
                                            const LanguageModelProvider& kind, std::string_view name,
                                            const std::optional<std::string>& login_token) {
  // A first filling; the model and the key may still be replaced below.
  ProviderRequestFields fields = correction_request_fields(config, id, kind);
  const auto configured_model = config::provider_model_from_config(config, id);
  // A kind with a correction model of its own needs none set; the settings
  // lookup reads a blank model as none.
  const config::ProviderSettingsRule* rule = provider_settings_rule(kind);
  if (configured_model) {
    fields.model = *configured_model;
  } else if (!rule || rule->correction_model.empty()) {
    // Both cases stop the test, but a model entered as blanks gets a different message from one
    // that was not set. When the rule has a correction model, neither applies and `fields.model`
    // stays as the first filling left it.
    if (config::provider_model_is_blank(config, id)) return fail("模型名称不能为空");
    return fail(fmt::format("{}模型未设置", name));
  }
  const bool signs_in = provider_credential(kind) == CredentialRule::login_token;
  // Replaces the key from the configuration even when there is no token, so a signed-out user gets
  // the sign-in message below instead of a request with a stored key.
  if (signs_in) fields.api_key = login_token;
  // Comes before the key check, so a local server is tested without a key and one left in the
  // configuration is dropped.
  if (kind.local_server) {
    fields.api_key.reset();
  } else if (!non_blank(fields.api_key)) {
    if (signs_in) return fail("请先登录账号后再测试会员服务");
    if (kind.correction_only) return fail("请先填写 Orvane API Key");
    return fail(fmt::format("{} API Key 未设置或为空", name));
  }
  return fields;
}

}  // namespace

std::string token_usage_report_line(const std::optional<TokenUsage>& usage) {
  if (!usage) return {};
  // The line brings its own leading blank line, because the report appends it directly: without a
  // usage nothing is left over at the end.
  return fmt::format("\n\n📊 Token 使用：共 {} tokens | 输入 {} tokens | 输出 {} tokens", usage->total_tokens,
                     usage->prompt_tokens, usage->completion_tokens);
}

std::string correction_test_report(std::string_view provider, std::string_view model, std::string_view text,
                                   std::string_view corrected, std::chrono::milliseconds elapsed,
                                   const std::optional<TokenUsage>& usage) {
  // The time is shown twice from one value: 1234 ms gives "1.23秒 (1234ms)".
  return fmt::format("✅ 测试成功！\n\n提供商：{}\n模型：{}\n\n原始文本：{}\n\n纠正结果：{}\n\n⏱️ 耗时：{:.2f}秒 ({}ms){}",
                     provider, model, text, corrected, static_cast<double>(elapsed.count()) / 1000.0,
                     elapsed.count(), token_usage_report_line(usage));
}

namespace correction_test {

constexpr net::FailureTextRow kFailureRows[] = {
    {{"401", "Unauthorized"}, "API Key 无效或无权限访问"},
    {{"403", ""}, "API Key 权限不足"},
    {{"404", ""}, "API 端点不存在或模型 ID 错误"},
    {{"timeout", "timed out"}, "请求超时，请检查网络或增加超时时间"},
};

}  // namespace correction_test

std::string correction_test_failure(std::string_view error) {
  // A matching row wins over the words searched below, so an error recognised here gets its row's
  // text even if it also contains "content".
  if (auto text = net::first_failure_text(error, correction_test::kFailureRows)) return std::string(*text);
  // A refused test text shows that the service answers.
  if (error.find("filtered") != std::string_view::npos || error.find("content") != std::string_view::npos) {
    // The search takes substrings and minds the case: "content_filter" leads here, "Content" alone
    // does not.
    return fmt::format("内容安全检查触发（测试文本被过滤），但 API 连接正常\n详情: {}", net::redact_provider_error(error));
  }
  return fmt::format("测试失败: {}", net::redact_error_urls(error));
}

namespace {

// A provider's failure as one text: the status of a refused request goes
// with it, so that the status rows of the classification see it too.
std::string provider_failure_text(const ProviderError& error) {
  // Status 401 with the message "bad key" gives "API error 401: bad key"; a failure without a
  // status, such as a broken connection, gives its message alone.
  return error.status ? fmt::format("API error {}: {}", *error.status, error.message) : error.message;
}

}  // namespace

// The parameters are taken by value so that the coroutine owns them; references could dangle once
// it is suspended and the caller has moved on.
boost::asio::awaitable<Result<std::string>> test_ai_correction(config::AppConfig config,
                                                               std::optional<std::string> test_text,
                                                               CorrectionTestContext context) {
  const auto id = tested_provider(config);
  if (!id) co_return fail("未指定要测试的 AI 提供商");
  const std::string_view name = provider_display_name(*id);
  const auto kind = parse_corrector_provider(*id);
  if (!kind) co_return fail(fmt::format("不支持的提供商: {}", kind.error()));
  // A kind with a refusal text cannot be tested for correction; the text itself is the answer.
  if (!(*kind)->correction_refusal.empty()) co_return fail(std::string((*kind)->correction_refusal));
  auto fields = tested_fields(config, *id, **kind, name, context.login_token);
  if (!fields) co_return fail(fields.error());

  CorrectionRequest request = new_correction_request(**kind, std::move(*fields), correction_uses_function_call(config));
  // A copy, since the full prompt overwrites `system_prompt` next and the summary callback needs
  // both.
  const std::string base_prompt = request.system_prompt;
  std::optional<std::string> preference;
  if (!context.style_text.empty()) preference = context.style_text;
  request.system_prompt = config::append_dictionary_and_preference_prompt(
      base_prompt, preference, context.skills, context.dictionary_lines, {}, config::PromptMode::correction);
  // Calling an unset std::function would throw, hence the check.
  if (context.log_prompt_summary) context.log_prompt_summary(*id, base_prompt, request.system_prompt);

  const std::string text = non_blank(test_text).value_or(std::string(kCorrectionTestSample));
  // The callee holds `request` and `text` by reference and view; both live in this coroutine until
  // the await ends. A content safety refusal that it recognises comes back as a success with the
  // original text, so the report then shows the same sentence twice.
  auto outcome = co_await correct_with_transport_recovery(request, text);
  if (!outcome) {
    log::warn(kLogTarget, "[AI Test] {} failed: {}", *id, net::redact_provider_error(outcome.error().message));
    // The user's text is classified with the status included, while the log line above has the
    // message only.
    co_return fail(correction_test_failure(provider_failure_text(outcome.error())));
  }
  // The time covers a retry as well, not just the attempt that succeeded.
  co_return correction_test_report(*id, request.model, text, outcome->text,
                                   std::chrono::milliseconds(outcome->elapsed_ms), outcome->usage);
}

}  // namespace orvane::ai
