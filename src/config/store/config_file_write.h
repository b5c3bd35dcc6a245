#pragma once
// The only way config.json is written: serialise into a temporary sibling
// (".config.XXXXXX.tmp", owner-only), sync it, then rename it over the target
// in one step. Readers see the old file or the new one, never a partial one;
// a failed write leaves the old file and no temporary file. No lock is taken.
#include <filesystem>
#include <string>

#include "config/app_config.h"
#include "core/atomic_file.h"
#include "core/result.h"

namespace orvane::config {

// A written and synced temporary configuration file. Dropping it deletes the
// temporary file; committing consumes it.
struct StagedConfigFile {
  core::StagedFile file;
  const std::filesystem::path& path() const { return file.temp_path(); }
};

enum class FirstRunOutcome { created, already_exists };

Result<StagedConfigFile> write_config_atomically(const std::filesystem::path& path, const AppConfig& config);
Result<void> replace_config_file(const std::filesystem::path& path, const AppConfig& config);
// config.json in the configuration directory.
Result<void> write_config_file(const AppConfig& config);
// Renames the staged file onto its target only when nothing is there.
Result<FirstRunOutcome> commit_config_without_replacing(StagedConfigFile staged);

// The start-up pass over config.json and ".backups": proves both can be
// inspected, makes the configuration file and its backups owner-only and
// removes the temporary copies of interrupted saves.
Result<void> harden_config_permissions(const std::filesystem::path& directory);

// ".backups" entries the pass and the repair care about.
bool is_backup_or_damaged_copy_name(const std::string& name);

}  // namespace orvane::config
