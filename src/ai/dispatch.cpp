#include "ai/dispatch.h"

#include <fmt/format.h>

namespace orvane::ai {

std::string correction_user_message(std::string_view text) { return fmt::format("ASR 原文：\n{}", text); }

boost::asio::awaitable<ProviderResult> correct_with_provider(const CorrectionRequest& request, std::string_view text) {
  const std::string user_message = correction_user_message(text);
  const LanguageModelProvider& entry = language_model_provider(request.provider);
  if (!entry.correct) co_return fail(fmt::format("当前版本暂不支持使用 {} 优化表达", entry.id));
  const ProviderCall call{request,
                          request.system_prompt,
                          user_message,
                          request.timeout_secs,
                          request.temperature,
                          request.max_output_tokens,
                          request.use_function_call};
  co_return co_await entry.correct(call);
}

}  // namespace orvane::ai
