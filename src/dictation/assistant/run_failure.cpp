#include "dictation/assistant/run_failure.h"

#include <fmt/format.h>

#include <variant>

#include "agent/run_support.h"
#include "ai/providers/provider_registry.h"
#include "core/text.h"
#include "net/error_redaction.h"
#include "net/failure_text_table.h"

namespace orvane::dictation {

namespace run_failure {

constexpr net::FailureTextRow kRows[] = {
    {{"401", "Unauthorized"}, "API Key 无效或无权限访问"},
    {{"403", ""}, "API Key 权限不足"},
    {{"404", ""}, "API 端点不存在或模型 ID 错误"},
    {{"timeout", "timed out"}, "请求超时，请检查网络连接"},
    {{"400", ""}, "请求格式错误，请检查模型配置"},
};

constexpr std::size_t kShownFailureChars = 60;

}  // namespace run_failure

AssistantNotice classify_assistant_failure(std::string_view provider, std::string_view failure) {
  const ai::LanguageModelProvider* entry = ai::find_language_model_provider(provider);
  if (entry && entry->member_service) {
    if (auto classified = agent::classify_account_service_error(failure)) {
      if (const auto* service = std::get_if<agent::AccountServiceFailure>(&*classified))
        return {service->code, service->message};
    }
  }
  if (auto text = net::first_failure_text(failure, run_failure::kRows)) return {"llm-error", std::string(*text)};
  const std::string shown =
      core::truncate_chars_with_ellipsis(net::redact_error_urls(failure), run_failure::kShownFailureChars);
  return {"llm-error", fmt::format("AI 处理失败: {}", shown)};
}

}  // namespace orvane::dictation
