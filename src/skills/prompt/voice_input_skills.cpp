/*
 * Selects skills from a cached list and renders them as prompt text. prompt_skills is the common
 * filter behind the renderers and the name list, so they agree on which skills count and in what
 * order. For a correction, the organize level first picks one tidying skill as an enabled copy,
 * and that copy then passes the filter; the assistant's list goes through the filter directly, so
 * there the stored enabled flags decide.
 */
#include "skills/prompt/voice_input_skills.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::skills {

namespace {

using config::VoiceInputOrganizeLevel;

// The scope's enabled skills with instructions, by name (bytes, stable).
std::vector<const SkillEntry*> prompt_skills(const std::vector<SkillEntry>& skills, SkillScope scope) {
  // The pointers refer into the caller's list, which must outlive them and stay unchanged while
  // they are used.
  std::vector<const SkillEntry*> kept;
  for (const SkillEntry& skill : skills) {
    if (skill.enabled && skill.scope == scope && !core::trim_white_space(skill.content).empty()) kept.push_back(&skill);
  }
  // Skills with the same name keep their list order, so the same list gives the same prompt text.
  std::ranges::stable_sort(kept, std::less{}, [](const SkillEntry* skill) { return std::string_view(skill->name); });
  return kept;
}

void append_voice_input_section(std::string& out, const std::vector<const SkillEntry*>& kept) {
  // A blank prompt has been trimmed to nothing by now, and the section then starts without leading
  // blank lines.
  if (!out.empty()) out += "\n\n";
  out += "# 技能\n\n仅执行以下已启用的处理，不做任何额外操作：";
  for (const SkillEntry* skill : kept) {
    out += "\n\n";
    out += core::trim_white_space(skill->content);
  }
}

void append_assistant_section(std::string& out, const std::vector<const SkillEntry*>& kept) {
  out += "\n\n# 技能\n根据内容场景自动匹配最合适的技能：\n<available_skills>";
  for (const SkillEntry* skill : kept) {
    out += "\n  <skill>\n    <name>";
    out += skill->name;
    out += "</name>\n    <description>";
    out += skill->description;
    out += "</description>\n    <content>\n";
    out += core::trim_white_space(skill->content);
    out += "\n    </content>\n  </skill>";
  }
  out += "\n</available_skills>";
}

}  // namespace

std::vector<SkillEntry> copy_skill_entries(const std::vector<SkillEntry>& skills, const std::vector<std::string>& names) {
  std::vector<SkillEntry> copies;
  for (const SkillEntry& skill : skills) {
    if (skill.scope != SkillScope::voice_input || std::ranges::find(names, skill.name) == names.end()) continue;
    copies.push_back(skill);
    // Only the copy is switched on; the list passed in keeps its flags.
    copies.back().enabled = true;
  }
  return copies;
}

std::vector<SkillEntry> select_voice_input_skills(const std::vector<SkillEntry>& skills, VoiceInputOrganizeLevel level,
                                                  bool level_sent_separately) {
  if (level_sent_separately || level == VoiceInputOrganizeLevel::raw) return {};
  // Levels other than raw and light take the strong skill. If the list holds no voice-input entry
  // of that name, the result is empty and the prompt gets no section.
  return copy_skill_entries(skills, {level == VoiceInputOrganizeLevel::light ? "轻度整理" : "深度整理"});
}

std::string build_voice_input_skills_prompt(std::string_view prompt, const std::vector<SkillEntry>& skills,
                                            SkillScope scope) {
  const auto kept = prompt_skills(skills, scope);
  // Returned as it came, trailing white space included; that is trimmed only when a section
  // follows.
  if (kept.empty()) return std::string(prompt);
  std::string out(core::trim_white_space_end(prompt));
  if (scope == SkillScope::voice_input) {
    append_voice_input_section(out, kept);
  } else {
    append_assistant_section(out, kept);
  }
  return out;
}

// Uses the same filter as build_voice_input_skills_prompt, so for the same list and scope the
// names match the skills in that prompt, in order.
std::vector<std::string> prompt_skill_names(const std::vector<SkillEntry>& skills, SkillScope scope) {
  std::vector<std::string> names;
  for (const SkillEntry* skill : prompt_skills(skills, scope)) names.push_back(skill->name);
  return names;
}

std::string render_voice_input_skills(const std::vector<SkillEntry>& skills) {
  std::string out;
  for (const SkillEntry* skill : prompt_skills(skills, SkillScope::voice_input)) {
    if (!out.empty()) out += "\n\n";
    out += "【";
    out += skill->name;
    out += "】";
    const std::string_view description = core::trim_white_space(skill->description);
    // A blank description leaves out its line: name "A" with content "c" gives "【A】", a blank
    // line, "c", and a description comes directly under the name.
    if (!description.empty()) {
      out += '\n';
      out += description;
    }
    out += "\n\n";
    out += core::trim_white_space(skill->content);
  }
  return out;
}

std::string member_voice_input_skills(const std::vector<SkillEntry>& skills, VoiceInputOrganizeLevel level) {
  // Passing true means the level is sent separately, for which the selection is empty at every
  // level, and so is the returned text.
  const std::string rendered = render_voice_input_skills(select_voice_input_skills(skills, level, true));
  return std::string(core::trim_white_space(rendered));
}

config::SkillsSection voice_skills_section(std::vector<SkillEntry> skills, VoiceInputOrganizeLevel level) {
  // The function owns its list and level, so later changes to the cached skills do not reach a
  // section already made.
  return [skills = std::move(skills), level](std::string prompt, config::PromptMode mode) {
    if (mode == config::PromptMode::assistant) {
      return build_voice_input_skills_prompt(prompt, skills, SkillScope::voice_assistant);
    }
    // Passing false puts the level into the prompt itself, through its tidying skill.
    return build_voice_input_skills_prompt(prompt, select_voice_input_skills(skills, level, false),
                                           SkillScope::voice_input);
  };
}

}  // namespace orvane::skills
