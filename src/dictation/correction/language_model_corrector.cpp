#include "dictation/correction/language_model_corrector.h"

#include <chrono>

#include "agent/run_support.h"
#include "ai/corrector/correction_entry.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "ai/providers/orvane_member.h"
#include "config/app_config.h"
#include "config/dictionary/prompt_sections.h"
#include "config/name_tables.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "log/log.h"
#include "net/transport_errors.h"
#include "skills/prompt/voice_input_skills.h"

namespace orvane::dictation {

namespace {

std::string read(const std::function<std::string()>& source) { return source ? source() : std::string(); }

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> unless_blank(std::string text) {
  if (core::trim_white_space(text).empty()) return std::nullopt;
  return text;
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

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
  if (!provider) return false;
  const ai::LanguageModelProvider* entry = ai::find_language_model_provider(*provider);
  return !entry || !entry->member_service;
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
                                                                         std::optional<std::string>,
                                                                         std::string_view caller) {
  CorrectionAnswer answer;
  const std::string provider = ai::enabled_correction_provider(config).value_or("");
  const auto kind = ai::parse_corrector_provider(provider);
  if (!kind) {
    log::warn(kLogTarget, "Unknown provider '{}': {}, skipping AI correction", provider, kind.error());
    answer.text = std::move(working_text);
    co_return answer;
  }
  if ((*kind)->member_service) co_return co_await organise(std::move(working_text), config);
  const bool use_function_call = ai::correction_uses_function_call(config);
  ai::CorrectionRequest request =
      ai::new_correction_request(**kind, ai::correction_request_fields(config, provider, **kind), use_function_call);
  // The memory files are read on the blocking pool, fresh for every dictation.
  auto read_sources = [&sources = sources_] {
    return std::pair{read(sources.dictionary_text), read(sources.style_memory)};
  };
  auto [dictionary, style_memory] = co_await core::runtime::spawn_blocking(std::move(read_sources));
  const auto level = config::parse_organize_level(config.voice_input_organize_level);
  const std::vector<skills::SkillEntry> cached = sources_.skills ? sources_.skills() : std::vector<skills::SkillEntry>();
  const std::string base_prompt = std::move(request.system_prompt);
  request.system_prompt =
      assemble_prompt(base_prompt, dictionary, style_memory, skills::voice_skills_section(cached, level));
  std::optional<std::string_view> preference;
  if (!style_memory.empty()) preference = style_memory;
  agent::log_voice_input_prompt_summary(
      caller, {.provider = provider, .organize_level = level, .base_prompt = base_prompt,
               .full_prompt = request.system_prompt, .dictionary = dictionary, .preference = preference, .memory = {},
               .skills = skills::select_voice_input_skills(cached, level, false)});

  const auto start = std::chrono::steady_clock::now();
  ai::CorrectedText corrected = co_await ai::correct_text(request, std::move(working_text), &events_);
  answer.duration_ms = elapsed_ms(start);
  answer.succeeded = corrected.corrected;
  answer.text = std::move(corrected.text);
  answer.token_usage = history_usage(corrected.usage);
  answer.model = request.model;
  co_return answer;
}

// No prompt is composed here: the service builds it from the revision and
// the organise level, and receives the user's context as texts of their own.
boost::asio::awaitable<CorrectionAnswer> LanguageModelCorrector::organise(std::string working_text,
                                                                          const config::AppConfig& config) {
  constexpr std::string_view kModel = "orvane-flash";
  ai::ProviderRequestFields fields{.model = std::string(kModel)};
  // Without a stored token the request goes out with an empty key, and the
  // service's refusal is the failure the dictation logs.
  std::optional<std::string> login_token;
  if (sources_.login_token) login_token = co_await sources_.login_token();
  fields.api_key = std::move(login_token).value_or("");
  auto read_sources = [&sources = sources_] {
    return std::pair{read(sources.dictionary_document), read(sources.style_memory)};
  };
  auto [dictionary, style_memory] = co_await core::runtime::spawn_blocking(std::move(read_sources));
  ai::MemberOrganizeContext context;
  context.dictionary = unless_empty(config::normalize_line_breaks(dictionary));
  context.personal_preference = unless_empty(std::move(style_memory));
  context.skills = unless_blank(
      std::string(core::trim_white_space(sources_.member_skills ? sources_.member_skills(config) : std::string())));
  context.organize_level =
      std::string(config::organize_level_name(config::parse_organize_level(config.voice_input_organize_level)));
  log::info(kLogTarget, "[AI Correction] OrvaneMember: model={}, text={} chars, dict={}, pref={}, mem={}, skills={}",
            kModel, core::count_chars(working_text), context.dictionary.has_value(),
            context.personal_preference.has_value(), context.personal_memory.has_value(), context.skills.has_value());

  CorrectionAnswer answer;
  answer.organise_route = true;
  const auto start = std::chrono::steady_clock::now();
  ai::ProviderResult organised =
      co_await ai::organize_with_orvane_member(fields, working_text, ai::kVoiceInputRevision, context, 10);
  if (!organised) {
    ai::notify_auth_expired(organised.error().message, &events_);
    answer.error = net::redact_error_urls(organised.error().message);
    answer.text = std::move(working_text);
    co_return answer;
  }
  answer.duration_ms = elapsed_ms(start);
  log::info(kLogTarget, "[AI Correction] OrvaneMember success: {} -> {} chars, {}ms", core::count_chars(working_text),
            core::count_chars(organised->text), *answer.duration_ms);
  answer.succeeded = true;
  answer.text = std::move(organised->text);
  answer.token_usage = history_usage(organised->usage);
  answer.model = std::string(kModel);
  co_return answer;
}

}  // namespace orvane::dictation
