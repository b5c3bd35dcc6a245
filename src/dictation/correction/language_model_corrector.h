#pragma once
// The dictation's correction through a language model: the provider comes
// from the correction settings, the system prompt from the built-in prompt
// with the user's dictionary and style memory, and the call goes through
// the correction entry, which never fails a dictation.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/dictionary/prompt_sections.h"
#include "core/events.h"
#include "dictation/dictation_services.h"
#include "skills/skill_entry.h"

namespace orvane::dictation {

// Where the prompt's personal texts come from; each read at every
// correction so that edits count from the next dictation. Unset: empty.
struct CorrectionPromptSources {
  std::function<std::string()> dictionary_text;  // the dictionary document's content
  std::function<std::string()> style_memory;     // the style memory's text
  // The cached skill list; the configuration's organise level picks what
  // reaches the prompt.
  std::function<std::vector<skills::SkillEntry>()> skills;
  // The account provider's organise route: the dictionary document as written,
  // the rendered skills it sends for the configuration, the login token
  // (awaited: a start-up still reading the stored one is waited for).
  std::function<std::string()> dictionary_document;
  std::function<std::string(const config::AppConfig&)> member_skills;
  std::function<boost::asio::awaitable<std::optional<std::string>>()> login_token;
};

class LanguageModelCorrector final : public DictationCorrector {
 public:
  // `events` tells the windows when the sign-in expired; it outlives this.
  LanguageModelCorrector(core::EventBus& events, CorrectionPromptSources sources);

  // Switched on, an enabled provider, and not the account's member service
  // (whose speech service corrects the text itself). The earlier brand's
  // member id goes to its voice-input organiser with the user's context.
  bool runs_for(const config::AppConfig& config, std::string_view trigger_source) override;
  boost::asio::awaitable<CorrectionAnswer> correct(std::string working_text, config::AppConfig config,
                                                   std::optional<std::string> asr_session_id,
                                                   std::string_view caller) override;

  // The system prompt of a correction: `base` with the dictionary, skills
  // and style-memory sections.
  static std::string assemble_prompt(std::string_view base, std::string_view dictionary_text,
                                     std::string_view style_memory, const config::SkillsSection& skills = {});

 private:
  boost::asio::awaitable<CorrectionAnswer> organise(std::string working_text, const config::AppConfig& config);

  core::EventBus& events_;
  CorrectionPromptSources sources_;
};

}  // namespace orvane::dictation
