#pragma once
// The text of a SKILL.md: "---", YAML front matter with `name` and
// `description`, "---", then the instructions (the body). Pure functions.
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

struct SkillFile {
  SkillMeta meta;
  std::string body;
};

// The body is everything after the closing dashes less the line feeds right
// after them (a carriage return stops that, so CR LF files keep one line break).
Result<SkillFile> parse_skill_front_matter(std::string_view text);

// "---\n" + YAML of name and description + "\n---\n\n" + the trimmed body.
// Reads back through parse_skill_front_matter to the same meta and body.
Result<std::string> write_skill_front_matter(const SkillMeta& meta, std::string_view body);

}  // namespace orvane::skills
