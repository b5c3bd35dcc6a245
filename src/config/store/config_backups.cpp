/*
 * Writes versioned backups of the configuration text and repairs a config.json that no longer
 * parses. Both paths share the ".backups" directory, the local time stamp and the synced file
 * writer. A backup is written first and older ones are pruned after it. A repair preserves the
 * damaged bytes, looks for the newest backup that parses, migrates it or takes the defaults, and
 * only then replaces config.json. Damaged copies are named "config.corrupt.", which the backup
 * name test rejects, so they are neither pruned nor restored.
 */
#include "config/store/config_backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "config/app_config_reader.h"
#include "config/migration/migrate_config.h"
#include "config/store/config_file_state.h"
#include "config/store/config_file_write.h"
#include "config/store/config_operation_lock.h"
#include "config/store/config_summary.h"
#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "log/log.h"

namespace orvane::config {

namespace fs = std::filesystem;

namespace {

// Formats the clock's time in the local zone. The optional suffix is the part of the second in
// nanoseconds, padded to nine digits: half a second gives "_500000000".
std::string local_time(const core::Clock& clock, const char* format, bool with_nanoseconds) {
  const auto now = clock.now_utc();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  // strftime returns the number of characters written, which sets the string's length.
  std::string text(buffer, std::strftime(buffer, sizeof buffer, format, &local));
  if (with_nanoseconds) {
    const auto fraction = now.time_since_epoch() - std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    text += fmt::format("_{:09}", std::chrono::duration_cast<std::chrono::nanoseconds>(fraction).count());
  }
  return text;
}

// create_directories reports no error for a directory that already exists, so the chmod to
// owner-only is applied to old and new directories alike.
Result<void> create_private_dir(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return fail("Failed to create backup directory: Failed to create private directory: " +
                         core::system_error_text(error));
  ::chmod(dir.c_str(), 0700);
  return {};
}

// Opens with `flags`, writes everything and syncs; errors name the failed step.
enum class PrivateWriteStep { open, write, sync };
// Keeps the step apart from the system's text, because the two callers word the same failure
// differently.
struct PrivateWriteError {
  PrivateWriteStep step;
  std::string text;
};

// The caller's flags decide how an existing file is treated: O_TRUNC replaces its content, while
// O_EXCL together with O_CREAT makes the open fail.
std::expected<void, PrivateWriteError> write_private_file(const fs::path& path, std::string_view bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0600);
  if (fd < 0) return std::unexpected(PrivateWriteError{PrivateWriteStep::open, core::system_error_text(errno)});
  const auto failed = [&](PrivateWriteStep step) {
    // errno is saved before close, which may overwrite it.
    const int failure = errno;
    ::close(fd);
    return std::unexpected(PrivateWriteError{step, core::system_error_text(failure)});
  };
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal interrupted the call before anything was written, so the same bytes are tried
      // again.
      if (errno == EINTR) continue;
      return failed(PrivateWriteStep::write);
    }
    // write may accept only part of the data; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd) != 0) return failed(PrivateWriteStep::sync);
  ::close(fd);
  return {};
}

struct BackupFile {
  fs::path path;
  fs::file_time_type modified;
};

// Best effort: a failure here ends or skips work but does not reach backup_config's result, since
// the new backup is already on disk.
void prune_backups(const fs::path& dir) {
  std::error_code error;
  fs::directory_iterator entries(dir, error);
  if (error) return;
  std::vector<BackupFile> backups;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) break;
    if (!is_config_backup_name(it->path())) continue;
    std::error_code time_error;
    const auto modified = it->last_write_time(time_error);
    // Without a time the file cannot be ranked, so it is left out and thereby kept.
    if (time_error) continue;
    backups.push_back({it->path(), modified});
  }
  std::ranges::stable_sort(backups, [](const BackupFile& a, const BackupFile& b) { return a.modified > b.modified; });
  // The list is newest first by modification time, so the indexes from 10 up are the oldest. With
  // 12 backups, those at 10 and 11 are removed.
  for (std::size_t i = kKeptMigrationBackups; i < backups.size(); ++i) {
    std::error_code remove_error;
    fs::remove(backups[i].path, remove_error);
    if (remove_error)
      log::warn(kConfigLogTarget, "[Config] Failed to remove old backup: {}", core::system_error_text(remove_error));
    else
      log::info(kConfigLogTarget, "[Config] Removed old backup");
  }
}

// Regular "config.v*.backup.json" files, newest first; equal times by path, greater first.
Result<std::vector<fs::path>> restore_candidates(const fs::path& dir) {
  std::error_code error;
  // No directory means no backups, which leads the repair to the defaults instead of an error.
  if (!fs::exists(dir, error)) return std::vector<fs::path>{};
  fs::directory_iterator entries(dir, error);
  if (error) return fail("Failed to inspect config backups: " + core::system_error_text(error));
  std::vector<BackupFile> candidates;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) break;
    // symlink_status does not follow links, so a symbolic link does not count as a regular file
    // and is skipped.
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (!fs::is_regular_file(status) || !is_config_backup_name(it->path())) continue;
    std::error_code time_error;
    fs::file_time_type modified = fs::last_write_time(it->path(), time_error);
    // An unreadable time counts as the start of 1970. The file stays a candidate but ranks behind
    // those with later times.
    if (time_error)
      modified = std::chrono::time_point_cast<fs::file_time_type::duration>(
          fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{}));
    candidates.push_back({it->path(), modified});
  }
  // Catches a failed step of the iteration as well as a failed status. An incomplete list is
  // refused, since the newest backup could be the one not seen.
  if (error) return fail("Failed to inspect config backup: " + core::system_error_text(error));
  std::ranges::sort(candidates, [](const BackupFile& a, const BackupFile& b) {
    // The path breaks ties, so the order does not depend on how the directory lists its entries.
    // Paths compare as text: "config.v9." comes before "config.v10.".
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.path > b.path;
  });
  std::vector<fs::path> paths;
  for (BackupFile& candidate : candidates) paths.push_back(std::move(candidate.path));
  return paths;
}

// Expects the candidates newest first and stops at the first that parses; unreadable or invalid
// ones are logged and passed over. The result is not migrated yet, which is left to the caller.
std::optional<AppConfig> newest_valid_backup(const std::vector<fs::path>& candidates) {
  for (const fs::path& path : candidates) {
    auto bytes = core::read_file_bytes(path);
    if (!bytes) {
      log::warn(kConfigLogTarget, "[Config] Failed to read a migration backup: {}", core::system_error_text(bytes.error()));
      continue;
    }
    auto parsed = parse_app_config(*bytes);
    if (!parsed) {
      log::warn(kConfigLogTarget, "[Config] Ignoring an invalid migration backup: {}", parsed.error());
      continue;
    }
    return std::move(*parsed);
  }
  return std::nullopt;
}

}  // namespace

Result<fs::path> backup_config(std::string_view text, std::uint32_t version, const core::Clock& clock) {
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  const fs::path backups = *dir / ".backups";
  if (auto created = create_private_dir(backups); !created) return fail(created.error());

  // The stamp has whole seconds, so a second backup of the same version within one second gets the
  // same name and replaces the first.
  const fs::path path =
      backups / fmt::format("config.v{}.{}.backup.json", version, local_time(clock, "%Y%m%d_%H%M%S", false));
  if (auto written = write_private_file(path, text, O_CREAT | O_TRUNC); !written) {
    // Indexed by PrivateWriteStep, so the order must stay open, write, sync.
    static constexpr const char* kPrefixes[] = {"Failed to open private file: ", "Failed to write private file: ",
                                                "Failed to sync private file: "};
    return fail(std::string("Failed to write backup: ") + kPrefixes[static_cast<int>(written.error().step)] +
                written.error().text);
  }
  log::info(kConfigLogTarget, "[Config] Backed up v{} config", version);
  // Runs after the write, so the new backup counts among the ten, and a failed write removes no
  // old one.
  prune_backups(backups);
  return path;
}

// Each failure before replace_config_file returns with config.json as it was. The lock covers the
// whole sequence, so other holders of the operation lock cannot change the file between the read
// and the replacement.
Result<ConfigRepairOutcome> repair_config_file(const core::Clock& clock) {
  std::lock_guard operation(config_operation_lock());
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  const fs::path target = *dir / "config.json";
  const fs::path backups = *dir / ".backups";

  auto damaged = core::read_file_bytes(target);
  if (!damaged) return fail("Failed to read damaged config file: " + core::system_error_text(damaged.error()));
  // A file that parses ends the repair before any directory or copy is created.
  if (parse_app_config(*damaged)) return ConfigRepairOutcome::already_valid;

  if (auto created = create_private_dir(backups); !created) return fail(created.error());
  const fs::path copy = backups / ("config.corrupt." + local_time(clock, "%Y%m%d_%H%M%S", true) + ".json");
  // O_EXCL refuses to overwrite an earlier damaged copy, and the nanoseconds in the name make a
  // clash unlikely. The copy must be written and synced before the repair goes on, because the
  // original is about to be replaced.
  if (auto written = write_private_file(copy, *damaged, O_CREAT | O_EXCL); !written) {
    if (written.error().step == PrivateWriteStep::sync)
      return fail("Failed to sync damaged config backup: " + written.error().text);
    return fail("Failed to preserve damaged config: " + written.error().text);
  }
  log::info(kConfigLogTarget, "[Config] Preserved damaged config before user-requested repair: {}", copy.string());

  auto candidates = restore_candidates(backups);
  if (!candidates) return fail(candidates.error());
  std::optional<AppConfig> restored = newest_valid_backup(*candidates);
  const ConfigRepairOutcome outcome = restored ? ConfigRepairOutcome::restored_backup : ConfigRepairOutcome::reset_default;
  // A backup may hold an older version, so it is migrated; the defaults are used as they are.
  AppConfig repaired = restored ? migrate_config(std::move(*restored)) : default_app_config();
  repaired.auth.reset();

  if (auto written = replace_config_file(target, repaired); !written) return fail(written.error());
  // The damaged text never parsed, so there is no previous configuration to hand over.
  audit_config_change(outcome == ConfigRepairOutcome::restored_backup ? "user.repair_config_backup"
                                                                      : "user.repair_config_default",
                      nullptr, repaired);
  return outcome;
}

}  // namespace orvane::config
