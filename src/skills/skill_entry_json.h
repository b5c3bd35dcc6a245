#pragma once
// The JSON forms of the skill records, compiled once in skill_entry_json.cpp:
// SkillScope and SkillSource by their words (or {"word": null}); SkillEntry
// with all six keys required; SkillState with `created_at` 0 when absent; the
// state map of skills-state.json.
#include <map>
#include <string>

#include "json/read_write.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "skills/skill_entry.h"

namespace orvane::json {

template <>
struct EnumTraits<skills::SkillScope> {
  static constexpr std::pair<skills::SkillScope, std::string_view> variants[] = {
      {skills::SkillScope::voice_input, "voice_input"}, {skills::SkillScope::voice_assistant, "voice_assistant"}};
  static constexpr std::string_view debug_names[] = {"VoiceInput", "VoiceAssistant"};
};
template <>
struct EnumTraits<skills::SkillSource> {
  static constexpr std::pair<skills::SkillSource, std::string_view> variants[] = {
      {skills::SkillSource::builtin, "builtin"}, {skills::SkillSource::user, "user"}};
};
template <>
struct Codec<skills::SkillEntry> : RecordCodec<skills::SkillEntry> {};
extern template struct RecordCodec<skills::SkillEntry>;
template <>
struct Codec<skills::SkillState> : RecordCodec<skills::SkillState> {};
extern template struct RecordCodec<skills::SkillState>;

}  // namespace orvane::json

namespace orvane::skills {

using SkillStateMap = std::map<std::string, SkillState>;  // by skill_state_key

}  // namespace orvane::skills
