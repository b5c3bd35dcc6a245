/*
 * Converts older attachment folders and the old dictionary, one after the other, at setup. The
 * attachment step turns its result into log lines and returns nothing, so a failure there ends
 * only that step and the dictionary step still runs.
 */
#include "memory/migration/setup_migrations.h"

#include "core/config_dir.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/migration/legacy_assets.h"
#include "memory/migration/legacy_dictionary.h"

namespace orvane::memory {

namespace {

void migrate_attachments() {
  auto config_dir = core::app_config_dir();
  // A failed folder lookup is put into the same Result type as a failed pass, so the one check
  // below handles both and *config_dir is read only when it holds a path.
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
}

}  // namespace orvane::memory
