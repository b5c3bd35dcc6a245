/*
 * Gathers what the member service needs to correct a dictation it also recognises, leaving unset
 * whichever of the dictionary, style and skills comes out empty.
 */
#include "app/dictation/member_correction_context.h"

#include "ai/provider_resolution.h"
#include "total_recall/learning/outgoing_text.h"
#include "config/dictionary/prompt_sections.h"
#include "config/name_tables.h"
#include "core/text.h"
#include "memory/dictation_memory.h"
#include "skills/prompt/voice_input_skills.h"

namespace orvane::app {

namespace {

std::optional<std::string> unless_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<asr::cloud::MemberCorrectionSettings> build_correction_context(const config::AppConfig& config,
                                                                             const std::vector<skills::SkillEntry>& skills,
                                                                             std::string_view trigger_source) {
  if (!ai::uses_member_speech_and_correction(config, trigger_source)) return std::nullopt;
  // The configured text is parsed and its name written back, so the settings carry a level name
  // from the table, not the raw string; the same level then picks the skills.
  const auto level = config::parse_organize_level(config.voice_input_organize_level);
  asr::cloud::MemberCorrectionSettings settings;
  settings.organize_level = std::string(config::organize_level_name(level));
  const std::string dictionary = config::normalize_line_breaks(total_recall::learning::outgoing_dictionary_text());
  // Trimmed before the emptiness check, so a dictionary of nothing but blank lines counts as
  // absent and is not sent as white space.
  settings.dictionary = unless_empty(core::trim_white_space(dictionary));
  settings.personal_preference = unless_empty(core::trim_white_space(memory::style_text()));
  settings.skills = unless_empty(skills::member_voice_input_skills(skills, level));
  return settings;
}

}  // namespace orvane::app
