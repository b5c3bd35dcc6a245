/*
 * Wraps the text as the user message, bundles it with the request's settings, and lets the
 * provider entry decide between a refusal, its own function and the shared standard call.
 */
#include "ai/dispatch.h"

#include <fmt/format.h>

#include "ai/providers/standard_call.h"

namespace orvane::ai {

std::string correction_user_message(std::string_view text) { return fmt::format("ASR 原文：\n{}", text); }

boost::asio::awaitable<ProviderResult> correct_with_provider(const CorrectionRequest& request, std::string_view text) {
  const std::string user_message = correction_user_message(text);
  const LanguageModelProvider& entry = *request.provider;
  const ProviderCall call{request,
                          request.system_prompt,
                          user_message,
                          request.timeout_secs,
                          request.temperature,
                          request.max_output_tokens,
                          request.use_function_call};
  // A refusal is looked at first, so an entry that has one fails without running its own function
  // or the standard call.
  if (!entry.correction_refusal.empty()) co_return fail(std::string(entry.correction_refusal));
  if (entry.correct) co_return co_await entry.correct(call);
  co_return co_await run_standard_call(entry, call);
}

}  // namespace orvane::ai
