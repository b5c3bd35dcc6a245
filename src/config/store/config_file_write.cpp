/*
 * Writes config.json through a staged temporary file and tightens permissions at start-up. Both
 * ways of saving share write_config_atomically, which serialises and stages; they part at the
 * commit, where one replaces the target and the other yields to an existing file. Failures come
 * back as messages, and a stage that is not committed is dropped with its temporary file. The
 * permission pass has to run before saves start, because it removes leftover staging files.
 */
#include "config/store/config_file_write.h"

#include <sys/stat.h>

#include <system_error>

#include "config/config_writer.h"
#include "core/config_dir.h"
#include "core/system_error.h"

namespace orvane::config {

namespace fs = std::filesystem;

namespace {

std::string staging_error_text(const core::AtomicWriteError& error) {
  switch (error.step) {
    case core::AtomicWriteStep::no_parent:
      return "Config path has no parent directory";
    case core::AtomicWriteStep::create_temp:
      return "Failed to create temporary config file: " + error.system_text;
    case core::AtomicWriteStep::write:
      return "Failed to write temporary config file: " + error.system_text;
    case core::AtomicWriteStep::sync:
      return "Failed to sync temporary config file: " + error.system_text;
    case core::AtomicWriteStep::replace:
      return "Failed to replace config file atomically: " + error.system_text;
  }
  return error.system_text;
}

bool ends_with_at_least(const std::string& name, std::string_view suffix, std::size_t min_length) {
  return name.size() >= min_length && name.ends_with(suffix);
}

}  // namespace

// The two dots in a damaged copy's name may coincide: "config.corrupt.json" starts with the
// 15-character prefix and still ends in ".json", so it matches. The bare name ".backup.json",
// exactly 12 characters, matches too.
bool is_backup_or_damaged_copy_name(const std::string& name) {
  return ends_with_at_least(name, ".backup.json", 12) ||
         (name.size() >= 15 && name.starts_with("config.corrupt.") && name.ends_with(".json"));
}

Result<StagedConfigFile> write_config_atomically(const fs::path& path, const AppConfig& config) {
  // Serialising an AppConfig cannot fail: every value it holds has a JSON form.
  const std::string text = serialize_app_config_pretty(config);
  // A bare "config.json" has an empty parent path and stops here, before any temporary file is
  // made.
  if (path.parent_path().empty()) return fail("Config path has no parent directory");
  auto staged = core::stage_file(path, text);
  if (!staged) return fail(staging_error_text(staged.error()));
  return StagedConfigFile{std::move(*staged)};
}

Result<void> replace_config_file(const fs::path& path, const AppConfig& config) {
  auto staged = write_config_atomically(path, config);
  if (!staged) return fail(staged.error());
  if (auto committed = std::move(staged->file).commit_replace(); !committed)
    return fail(staging_error_text(committed.error()));
  return {};
}

Result<void> write_config_file(const AppConfig& config) {
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  return replace_config_file(*dir / "config.json", config);
}

// Taking the stage by value means that it ends with this call, so the temporary file is gone also
// when the target already existed.
Result<FirstRunOutcome> commit_config_without_replacing(StagedConfigFile staged) {
  auto committed = std::move(staged.file).commit_no_replace();
  if (!committed) return fail("Failed to create config file atomically: " + committed.error().system_text);
  return *committed == core::CreateOutcome::created ? FirstRunOutcome::created : FirstRunOutcome::already_exists;
}

Result<void> harden_config_permissions(const fs::path& directory) {
  std::error_code error;
  const fs::path config_path = directory / "config.json";
  const fs::file_status config_status = fs::symlink_status(config_path, error);
  // A first run has no config.json yet, so that one error passes; others stop the pass.
  if (error && error != std::errc::no_such_file_or_directory)
    return fail("Failed to inspect config file permissions: " + core::system_error_text(error));
  // Owner-only: the file holds API keys. A link is left alone.
  if (fs::is_regular_file(config_status)) ::chmod(config_path.c_str(), 0600);
  // A save interrupted between staging and renaming leaves a full copy of the
  // file, API keys included; nothing writes the configuration yet.
  core::remove_stale_temp_files(directory, "config");

  const fs::path backups = directory / ".backups";
  if (!fs::exists(backups, error)) return {};
  ::chmod(backups.c_str(), 0700);
  fs::directory_iterator entries(backups, error);
  if (error) return fail("Failed to inspect config backups: " + core::system_error_text(error));
  // A failed increment turns the iterator into the end iterator, so the loop stops and the check
  // after it reports the error.
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return fail("Failed to inspect config backup: " + core::system_error_text(error));
    const fs::file_status status = it->symlink_status(error);
    if (error) return fail("Failed to inspect config backup: " + core::system_error_text(error));
    // symlink_status does not follow links, so a link is skipped here; chmod would change the file
    // it points to.
    if (!fs::is_regular_file(status)) continue;
    if (is_backup_or_damaged_copy_name(it->path().filename().string())) ::chmod(it->path().c_str(), 0600);
  }
  if (error) return fail("Failed to inspect config backup: " + core::system_error_text(error));
  return {};
}

}  // namespace orvane::config
