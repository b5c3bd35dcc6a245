/*
 * Gives scopes their fixed words and builds the state map's keys from them.
 */
#include "skills/skill_entry.h"

namespace orvane::skills {

std::string_view scope_word(SkillScope scope) {
  return scope == SkillScope::voice_input ? "voice_input" : "voice_assistant";
}

std::string_view scope_debug_name(SkillScope scope) {
  return scope == SkillScope::voice_input ? "VoiceInput" : "VoiceAssistant";
}

// The scope prefix keeps equal names apart: "voice_assistant/zov".
std::string skill_state_key(std::string_view name, SkillScope scope) {
  std::string key(scope_word(scope));
  key += '/';
  key += name;
  return key;
}

// Adds to what keys already holds; duplicates collapse.
void collect_skill_keys(std::set<std::string>& keys, const std::vector<SkillEntry>& skills) {
  for (const SkillEntry& skill : skills) keys.insert(skill_state_key(skill.name, skill.scope));
}

}  // namespace orvane::skills
