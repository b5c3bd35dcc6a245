#include "memory/migration/setup_migrations.h"

#include "core/config_dir.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/migration/legacy_assets.h"
#include "memory/migration/legacy_dictionary.h"
#include "memory/storage/builtin_notes.h"

namespace orvane::memory {

namespace {

// Before the front end can list notes: a first start's onboarding writes its
// role into "关于我", so the built-in notes' migration runs here, not later.
void seed_builtin_notes() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) {
    log::warn(kStartupLog, "[Startup] Default knowledge templates seed failed: {}", config_dir.error());
    return;
  }
  auto seeded = migrate_builtin_knowledge(*config_dir);
  if (!seeded) {
    log::warn(kStartupLog, "[Startup] Default knowledge templates seed failed: {}", seeded.error());
  } else if (*seeded) {
    log::info(kStartupLog, "[Startup] Updated built-in knowledge at {}", (*seeded)->string());
  } else {
    log::debug(kStartupLog, "[Startup] Default knowledge templates seed skipped");
  }
}

void migrate_attachments() {
  auto config_dir = core::app_config_dir();
  auto migrated = config_dir ? migrate_legacy_knowledge_assets(*config_dir)
                             : Result<LegacyAssetMigration>(std::unexpected(config_dir.error()));
  if (!migrated) {
    // The pass's own text stays out of the log; its folders are left as they are.
    log::error(kStartupLog, "[Migration] Knowledge attachment directory migration failed; legacy data was retained");
    return;
  }
  if (migrated->moved > 0 || migrated->updated > 0) {
    log::info(kStartupLog, "[Migration] Knowledge attachments moved to assets: {} file(s), {} note(s) updated",
              migrated->moved, migrated->updated);
  }
  if (migrated->remaining > 0) {
    log::warn(kStartupLog,
              "[Migration] {} legacy knowledge attachment entry/entries remain because they could not be moved "
              "without overwrite",
              migrated->remaining);
  }
}

}  // namespace

void run_setup_memory_migrations() {
  migrate_attachments();
  run_setup_dictionary_migration();
  seed_builtin_notes();
}

}  // namespace orvane::memory
