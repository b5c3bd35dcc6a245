#pragma once
// The skills folders under the configuration directory: "skills", and in it
// one folder per scope holding one folder per skill. Created on first use.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

namespace fs = std::filesystem;

Result<fs::path> skills_dir();
Result<fs::path> skill_scope_dir(SkillScope scope);

// The name as the file system gives it, when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const fs::path& path);

}  // namespace orvane::skills
