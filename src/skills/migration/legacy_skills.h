#pragma once
// The older single-file store "skills.json" (a JSON array of entries with the
// scopes "correction" and "input_assistant"), converted once into skill
// folders and state entries and then renamed to "skills.json.bak".
// Runs on the setup thread before the application state exists.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

struct LegacySkillEntry {
  std::string id;
  std::string name;
  std::string content;
  bool enabled = false;
  std::string scope;
  std::int64_t created_at = 0;
};

// All six keys required (or six positional values); any other value than an array fails.
Result<std::vector<LegacySkillEntry>> read_legacy_skills(std::string_view text);

// "input_assistant" is the assistant's; "correction" and anything else (logged) dictation's.
SkillScope legacy_skill_scope(std::string_view scope);

bool legacy_skills_json_exists();

// true: converted (or blank) and renamed; false: no file; or the failure.
Result<bool> migrate_legacy_skills_json();

// skills.json -> skills.json.bak, replacing an older backup; logs the outcome.
void backup_legacy_skills_json(const std::filesystem::path& path);

}  // namespace orvane::skills
