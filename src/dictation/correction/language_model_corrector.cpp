#include "dictation/correction/language_model_corrector.h"

#include <chrono>

#include "ai/corrector/correction_entry.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "config/app_config.h"
#include "config/dictionary/prompt_sections.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "log/log.h"

namespace orvane::dictation {

namespace {

std::string read(const std::function<std::string()>& source) { return source ? source() : std::string(); }

std::optional<history::TokenUsage> history_usage(const std::optional<ai::TokenUsage>& usage) {
  if (!usage) return std::nullopt;
  return history::TokenUsage{usage->prompt_tokens, usage->completion_tokens, usage->total_tokens, std::nullopt};
}

}  // namespace

LanguageModelCorrector::LanguageModelCorrector(core::EventBus& events, CorrectionPromptSources sources)
    : events_(events), sources_(std::move(sources)) {}

bool LanguageModelCorrector::runs_for(const config::AppConfig& config, std::string_view) {
  if (!ai::ai_correction_switched_on(config)) return false;
  const auto provider = ai::enabled_correction_provider(config);
  return provider && *provider != "orvane_member";
}

std::string LanguageModelCorrector::assemble_prompt(std::string_view base, std::string_view dictionary_text,
                                                    std::string_view style_memory, const config::SkillsSection& skills) {
  std::optional<std::string> preference;
  if (!style_memory.empty()) preference = std::string(style_memory);
  return config::append_dictionary_and_preference_prompt(base, preference, skills, dictionary_text, {},
                                                         config::PromptMode::correction);
}

boost::asio::awaitable<CorrectionAnswer> LanguageModelCorrector::correct(std::string working_text,
                                                                         config::AppConfig config,
                                                                         std::optional<std::string>) {
  CorrectionAnswer answer;
  const std::string provider = ai::enabled_correction_provider(config).value_or("");
  const auto kind = ai::parse_corrector_provider(provider);
  if (!kind) {
    log::warn(kLogTarget, "Unknown provider '{}': {}, skipping AI correction", provider, kind.error());
    answer.text = std::move(working_text);
    co_return answer;
  }
  const bool use_function_call = ai::correction_uses_function_call(config);
  ai::CorrectionRequest request =
      ai::new_correction_request(*kind, ai::correction_request_fields(config, provider, *kind), use_function_call);
  // The memory files are read on the blocking pool, fresh for every dictation.
  auto read_sources = [&sources = sources_] {
    return std::pair{read(sources.dictionary_text), read(sources.style_memory)};
  };
  auto [dictionary, style_memory] = co_await core::runtime::spawn_blocking(std::move(read_sources));
  const config::SkillsSection skills = sources_.skills ? sources_.skills(config) : config::SkillsSection();
  request.system_prompt = assemble_prompt(request.system_prompt, dictionary, style_memory, skills);
  log::debug(kLogTarget,
             "[AI Correction] VoiceInput system prompt sent to provider={} (debug, sanitized): full_prompt_chars={}, "
             "dictionary_chars={}, preference_chars={}",
             provider, core::count_chars(request.system_prompt), core::count_chars(dictionary),
             core::count_chars(style_memory));

  const auto start = std::chrono::steady_clock::now();
  ai::CorrectedText corrected = co_await ai::correct_text(request, std::move(working_text), &events_);
  answer.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  answer.succeeded = corrected.corrected;
  answer.text = std::move(corrected.text);
  answer.token_usage = history_usage(corrected.usage);
  answer.model = request.model;
  co_return answer;
}

}  // namespace orvane::dictation
