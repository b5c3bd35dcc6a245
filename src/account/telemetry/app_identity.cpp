#include "account/telemetry/app_identity.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "account/telemetry/telemetry_log.h"
#include "config/store/data_folder_files.h"
#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/time_format.h"
#include "core/uuid.h"
#include "json/read_write.h"
#include "json/record.h"
#include "log/log.h"

namespace orvane::account {

namespace app_identity {

// "app_state.json": the id and the local date it was created on.
struct AppStateFile {
  std::string user_id;
  std::optional<std::string> created_date;
};

}  // namespace app_identity

}  // namespace orvane::account

template <>
struct orvane::json::RecordTraits<orvane::account::app_identity::AppStateFile> {
  using R = orvane::account::app_identity::AppStateFile;
  static constexpr std::string_view name = "AppStateFile";
  static constexpr auto fields = std::tuple{field("user_id", &R::user_id), field("created_date", &R::created_date)};
};

namespace orvane::account {

namespace app_identity {

std::mutex& identity_lock() {
  static std::mutex lock;
  return lock;
}

Result<std::filesystem::path> identity_path() {
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  return *dir / config::kAppStateFile;
}

// The file as it stands; none when there is no file.
Result<std::optional<AppStateFile>> read_identity(const std::filesystem::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes) {
    if (core::is_not_found(bytes.error())) return std::optional<AppStateFile>();
    return fail(bytes.error().message());
  }
  auto file = json::read_text<AppStateFile>(*bytes);
  if (!file) return fail(file.error());
  return std::optional<AppStateFile>(std::move(*file));
}

Result<std::string> create_identity(const std::filesystem::path& path, const core::Clock& clock) {
  const AppStateFile file{core::uuid_v4(), core::format_local_date(clock.now_utc())};
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail(error.message());
  auto staged = core::stage_file(path, json::write_pretty(file));
  if (!staged) return fail(core::describe_atomic_write_error(staged.error()));
  auto committed = std::move(*staged).commit_no_replace();
  if (!committed) return fail(core::describe_atomic_write_error(committed.error()));
  if (*committed == core::CreateOutcome::already_exists) {
    // Another process created it first: its id is the installation's.
    auto existing = read_identity(path);
    if (!existing) return fail(existing.error());
    if (!*existing) return fail("app_state.json vanished after it was created");
    return std::move((*existing)->user_id);
  }
  log::debug(kTelemetryLogTarget, "Created new local anonymous user identity");
  return file.user_id;
}

Result<std::string> lookup(const core::Clock& clock) {
  auto path = identity_path();
  if (!path) return fail(path.error());
  auto existing = read_identity(*path);
  if (!existing) return fail(existing.error());
  if (*existing) return std::move((*existing)->user_id);
  return create_identity(*path, clock);
}

}  // namespace app_identity

std::optional<std::string> load_or_create_app_identity(const core::Clock& clock) {
  std::lock_guard lock(app_identity::identity_lock());
  auto id = app_identity::lookup(clock);
  if (id) return std::move(*id);
  log::debug(kTelemetryLogTarget, "Failed to get/create user_id: {}", id.error());
  return std::nullopt;
}

bool is_new_user(const core::Clock& clock) {
  std::lock_guard lock(app_identity::identity_lock());
  auto path = app_identity::identity_path();
  if (!path) {
    log::debug(kTelemetryLogTarget, "Failed to check is_new_user: {}", path.error());
    return false;
  }
  auto file = app_identity::read_identity(*path);
  if (!file) {
    log::debug(kTelemetryLogTarget, "Failed to check is_new_user: {}", file.error());
    return false;
  }
  if (!*file) return true;
  const auto& created = (*file)->created_date;
  return created && *created == core::format_local_date(clock.now_utc());
}

}  // namespace orvane::account
