#include "skills/builtin/builtin_skills.h"

#include <algorithm>
#include <array>

#include "log/log.h"
#include "skills/builtin/builtin_texts.h"
#include "skills/log_target.h"
#include "skills/parser/skill_file.h"

namespace orvane::skills {

namespace {

constexpr std::array<std::string_view, 4> kDefaultSkills = {"轻度整理", "深度整理", "zov", "orvane-troubleshooting"};

// The shipped files have CR LF line ends; the texts are kept readable with line feeds.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void append_parsed(std::vector<SkillEntry>& list, std::span<const std::string_view> texts, SkillScope scope) {
  for (const std::string_view text : texts) {
    auto file = parse_skill_front_matter(with_crlf(text));
    if (!file) {
      log::warn(kLogTarget, "[Skills] Failed to parse built-in skill: {}", file.error());
      continue;
    }
    list.push_back(SkillEntry{std::move(file->meta.name), std::move(file->meta.description), std::move(file->body),
                              scope, true, SkillSource::builtin});
  }
}

bool is_builtin_entry(const SkillEntry& skill, std::string_view name) {
  return skill.source == SkillSource::builtin && skill.name == name;
}

}  // namespace

const std::vector<SkillEntry>& builtin_skills() {
  static const std::vector<SkillEntry> list = [] {
    std::vector<SkillEntry> built;
    append_parsed(built, builtin_voice_input_texts(), SkillScope::voice_input);
    append_parsed(built, builtin_voice_assistant_texts(), SkillScope::voice_assistant);
    return built;
  }();
  return list;
}

bool is_default_skill(std::string_view name) {
  return std::find(kDefaultSkills.begin(), kDefaultSkills.end(), name) != kDefaultSkills.end();
}

bool is_builtin_skill(std::string_view name, SkillScope scope) {
  return std::ranges::any_of(builtin_skills(),
                             [&](const SkillEntry& skill) { return skill.scope == scope && skill.name == name; });
}

std::vector<SkillEntry> skills_for_front_end(const std::vector<SkillEntry>& skills) {
  std::vector<SkillEntry> shown;
  for (const SkillEntry& skill : skills) {
    if (skill.source == SkillSource::user || !is_default_skill(skill.name)) shown.push_back(skill);
  }
  return shown;
}

std::vector<SkillEntry> assistant_context_skills(const std::vector<SkillEntry>& skills) {
  std::vector<SkillEntry> selected;
  for (const SkillEntry& skill : skills) {
    if (skill.scope != SkillScope::voice_assistant || !skill.enabled) continue;
    if (is_builtin_entry(skill, "zov") || is_builtin_entry(skill, "orvane-troubleshooting")) continue;
    selected.push_back(skill);
  }
  return selected;
}

}  // namespace orvane::skills
