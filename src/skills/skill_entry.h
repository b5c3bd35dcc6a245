#pragma once
// The records every skills operation and the front end share. A skill lives
// in one of two scopes; its state key is the scope word, "/" and its name.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::skills {

enum class SkillScope : std::uint8_t { voice_input, voice_assistant };
enum class SkillSource : std::uint8_t { builtin, user };

inline constexpr SkillScope kSkillScopes[] = {SkillScope::voice_input, SkillScope::voice_assistant};

// "voice_input" / "voice_assistant": the JSON value, the folder name and the key's first half.
std::string_view scope_word(SkillScope scope);
// VoiceInput / VoiceAssistant, as log lines print a scope.
std::string_view scope_debug_name(SkillScope scope);

// The front matter of a SKILL.md.
struct SkillMeta {
  std::string name;
  std::string description;
};

struct SkillEntry {
  std::string name;
  std::string description;
  std::string content;  // the SKILL.md body
  SkillScope scope = SkillScope::voice_input;
  bool enabled = false;
  SkillSource source = SkillSource::user;

  bool operator==(const SkillEntry&) const = default;
};

// A skill's switch and creation time in skills-state.json.
struct SkillState {
  bool enabled = false;
  std::uint64_t created_at = 0;  // whole seconds since the Unix epoch

  bool operator==(const SkillState&) const = default;
};

std::string skill_state_key(std::string_view name, SkillScope scope);

// Adds each skill's state key to `keys`: the listing drops a user skill
// whose key a built-in already holds.
void collect_skill_keys(std::set<std::string>& keys, const std::vector<SkillEntry>& skills);

}  // namespace orvane::skills
