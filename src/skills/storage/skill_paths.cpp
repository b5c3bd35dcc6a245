#include "skills/storage/skill_paths.h"

#include <algorithm>

#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "skills/log_target.h"

namespace orvane::skills {

namespace {

// Any failure to read the path's metadata counts as missing.
Result<fs::path> ensure_dir(fs::path path, std::string_view failure, std::string_view created) {
  std::error_code error;
  if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !error) return path;
  if (fs::create_directories(path, error); error) return fail(std::string(failure) + core::system_error_text(error));
  log::debug(kLogTarget, "{}{}", created, path.string());
  return path;
}

}  // namespace

Result<fs::path> skills_dir() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  return ensure_dir(*config_dir / "skills", "Failed to create skills directory: ", "Created skills directory: ");
}

Result<fs::path> skill_scope_dir(SkillScope scope) {
  auto root = skills_dir();
  if (!root) return root;
  return ensure_dir(*root / scope_word(scope), "Failed to create scope directory: ", "Created scope directory: ");
}

std::optional<std::string> utf8_file_name(const fs::path& path) {
  auto name = core::checked_utf8(path.filename().native());
  if (!name) return std::nullopt;
  return std::move(*name);
}

Result<std::vector<SkillFolder>> list_skill_folders(const fs::path& scope_dir) {
  std::vector<SkillFolder> folders;
  std::error_code error;
  fs::directory_iterator it(scope_dir, error);
  if (error) return fail(core::system_error_text(error));
  // Entries that cannot be read are passed over.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code type_error;
    if (it->is_directory(type_error)) folders.push_back({it->path(), utf8_file_name(it->path())});
  }
  std::ranges::sort(folders, [](const SkillFolder& a, const SkillFolder& b) { return a.path.native() < b.path.native(); });
  return folders;
}

}  // namespace orvane::skills
