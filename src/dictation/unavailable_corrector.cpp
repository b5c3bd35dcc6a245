/*
 * Stands in for AI correction where no language model can be called: it decides from the
 * configuration whether a correction would be expected, and answers a request with the text as it
 * came. The dictation therefore goes on with its uncorrected words and a warning in the log.
 */
#include "ai/provider_resolution.h"
#include "ai/providers/provider_registry.h"
#include "config/app_config.h"
#include "core/text.h"
#include "dictation/dictation_services.h"
#include "dictation/log_target.h"
#include "log/log.h"

namespace orvane::dictation {

bool ai_correction_switched_on(const config::AppConfig& config) { return ai::ai_correction_switched_on(config); }

bool UnavailableCorrector::runs_for(const config::AppConfig& config, std::string_view) {
  // Null when either optional level is absent, so the test below covers both.
  const auto* correction = config.ai && config.ai->correction ? &*config.ai->correction : nullptr;
  if (!ai_correction_switched_on(config) || !correction || !correction->provider) return false;
  const std::string_view provider = core::trim_white_space(*correction->provider);
  if (provider.empty() || provider == "none") return false;
  const ai::LanguageModelProvider* entry = ai::find_language_model_provider(provider);
  // A provider missing from the registry counts as one to run; a registered one counts unless it
  // is a member service.
  return !entry || !entry->member_service;
}

boost::asio::awaitable<CorrectionAnswer> UnavailableCorrector::correct(std::string working_text, config::AppConfig,
                                                                       std::optional<std::string>, std::string_view) {
  log::warn(kLogTarget, "[AI] Failed: {}", "no language-model provider is available in this build");
  CorrectionAnswer answer;
  answer.text = std::move(working_text);
  co_return answer;
}

}  // namespace orvane::dictation
