#include "memory/migration/setup_migrations.h"

#include "core/config_dir.h"
#include "log/log.h"
#include "memory/migration/legacy_dictionary.h"
#include "memory/storage/builtin_notes.h"

namespace orvane::memory {

namespace {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::memory::startup";

// Before the front end can list notes: a first start's onboarding writes its
// role into "关于我", so the built-in notes' migration runs here, not later.
void seed_builtin_notes() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) {
    log::warn(kLogTarget, "[Startup] Default knowledge templates seed failed: {}", config_dir.error());
    return;
  }
  auto seeded = migrate_builtin_knowledge(*config_dir);
  if (!seeded) {
    log::warn(kLogTarget, "[Startup] Default knowledge templates seed failed: {}", seeded.error());
  } else if (*seeded) {
    log::info(kLogTarget, "[Startup] Updated built-in knowledge at {}", (*seeded)->string());
  } else {
    log::debug(kLogTarget, "[Startup] Default knowledge templates seed skipped");
  }
}

}  // namespace

void run_setup_memory_migrations() {
  run_setup_dictionary_migration();
  seed_builtin_notes();
}

}  // namespace orvane::memory
