#pragma once
// Which skills the voice features put into a language-model prompt, and in
// what text form. Pure functions over a skill list (the copy AppState caches).
#include <string>
#include <string_view>
#include <vector>

#include "config/dictionary/prompt_sections.h"
#include "config/name_tables.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

// Copies of the voice-input entries whose name is one of `names` exactly, in
// list order, each marked enabled: a chosen tidy skill reaches the prompt
// even when its stored entry is switched off.
std::vector<SkillEntry> copy_skill_entries(const std::vector<SkillEntry>& skills, const std::vector<std::string>& names);

// The tidying built-in of the level ("轻度整理" light, "深度整理" strong) as
// enabled copies; nothing for raw or when the level travels as a request
// field of its own (`level_sent_separately`).
std::vector<SkillEntry> select_voice_input_skills(const std::vector<SkillEntry>& skills,
                                                  config::VoiceInputOrganizeLevel level, bool level_sent_separately);

// `prompt` with the "# 技能" section of the scope's enabled, non-blank skills
// appended (sorted by name); `prompt` unchanged when none qualifies.
std::string build_voice_input_skills_prompt(std::string_view prompt, const std::vector<SkillEntry>& skills,
                                            SkillScope scope);

// The names of the skills a prompt of the scope lists: its enabled,
// non-blank skills, sorted by name.
std::vector<std::string> prompt_skill_names(const std::vector<SkillEntry>& skills, SkillScope scope);

// The enabled voice-input skills as "【name】", description and content blocks; empty when none.
std::string render_voice_input_skills(const std::vector<SkillEntry>& skills);

// The skills text the account's services receive beside the level, which
// travels as a field of its own: the level's selection rendered and trimmed.
std::string member_voice_input_skills(const std::vector<SkillEntry>& skills, config::VoiceInputOrganizeLevel level);

// The skills section of the correction and assistant prompts over a copy of
// the cached list: the level's tidying skill for a correction, the whole
// list in the assistant's form for the assistant.
config::SkillsSection voice_skills_section(std::vector<SkillEntry> skills, config::VoiceInputOrganizeLevel level);

}  // namespace orvane::skills
