#pragma once
// The skills folders under the configuration directory: "skills", and in it
// one folder per scope holding one folder per skill. Created on first use.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

namespace fs = std::filesystem;

Result<fs::path> skills_dir();
Result<fs::path> skill_scope_dir(SkillScope scope);

// The name as the file system gives it, when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const fs::path& path);

struct SkillFolder {
  fs::path path;
  std::optional<std::string> name;  // when valid UTF-8
};

// The folders (links followed) in a scope folder, in byte order of their
// names, so that a listing is the same every time; the error is the system's.
Result<std::vector<SkillFolder>> list_skill_folders(const fs::path& scope_dir);

}  // namespace orvane::skills
