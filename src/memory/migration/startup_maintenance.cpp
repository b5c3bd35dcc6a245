/*
 * Runs the upkeep steps of the memory folder one after the other and turns each result into one
 * log line. Legacy notes are brought into the knowledge folder first and the built-in notes are
 * handled last. No step is given the result of an earlier one, so a failure is logged and the next
 * step still runs. Only the built-in step emits an event here, through the bus the caller passes
 * in.
 */
#include "memory/migration/startup_maintenance.h"

#include <nlohmann/json.hpp>

#include "core/config_dir.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/migration/legacy_cleanups.h"
#include "memory/migration/legacy_frontmatter.h"
#include "memory/migration/note_folder_flatten.h"
#include "memory/storage/builtin_notes.h"
#include "memory/watcher/memory_events.h"

namespace orvane::memory {

namespace {

// The three lines of one step: {} is the count, the path or the error text.
struct StepLines {
  std::string_view changed;
  std::string_view unchanged;
  std::string_view failed;
};

// A count of 0 tests false, as does a false flag. A flatten result of 3 logs the changed line with
// 3 at info, 0 logs the unchanged line at debug, and an error logs the failed line at warn.
template <class T>
void log_outcome(const Result<T>& outcome, const StepLines& lines) {
  if (!outcome) {
    // The text is known only at run time, so fmt cannot check it while compiling; it must not hold
    // more placeholders than the one argument given.
    log::warn(kStartupLog, fmt::runtime(lines.failed), outcome.error());
  } else if (*outcome) {
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      log::info(kStartupLog, fmt::runtime(lines.changed), *outcome);
    } else {
      log::info(kStartupLog, "{}", lines.changed);
    }
  } else {
    log::debug(kStartupLog, "{}", lines.unchanged);
  }
}

}  // namespace

void startup_maintenance(core::EventBus& events, const std::optional<std::string>& preference) {
  log_outcome(flatten_legacy_notes_dir(),
              {"[Startup] Migrated {} legacy note(s) to title-based filenames",
               "[Startup] No legacy notes needed migration", "[Startup] Note migration failed: {}"});
  log_outcome(strip_legacy_frontmatter(),
              {"[Startup] Stripped frontmatter from {} memory file(s)", "[Startup] No frontmatter needed stripping",
               "[Startup] Frontmatter strip failed: {}"});
  log_outcome(remove_retired_learning_frontmatter(),
              {"[Startup] Cleaned retired learning frontmatter from {} knowledge note(s)",
               "[Startup] No retired knowledge-note learning frontmatter to clean",
               "[Startup] Knowledge-note learning frontmatter cleanup failed: {}"});
  log_outcome(retire_legacy_memory_subdir(),
              {"[Startup] Retired legacy memory/.orvane/ subdir", "[Startup] No .orvane/ subdir to retire",
               "[Startup] .orvane/ retirement failed: {}"});
  log_outcome(relocate_legacy_core_backups(),
              {"[Startup] Relocated {} legacy core backup(s) to .learning/backups/core/",
               "[Startup] No legacy core backups to relocate", "[Startup] Core backup relocation failed: {}"});
  log_outcome(merge_legacy_preference_into_style(preference),
              {"[Startup] Migrated preference memory into style.md", "[Startup] preference memory retirement skipped",
               "[Startup] preference memory retirement failed: {}"});

  const std::string_view seed_failed = "[Startup] Default knowledge templates seed failed: {}";
  auto config_dir = core::app_config_dir();
  if (!config_dir) {
    log::warn(kStartupLog, fmt::runtime(seed_failed), config_dir.error());
    return;
  }
  auto updated = migrate_builtin_knowledge(*config_dir);
  if (!updated) {
    log::warn(kStartupLog, fmt::runtime(seed_failed), updated.error());
  } else if (*updated) {
    // Two layers: the Result holds an optional path, set when something changed. The path names
    // only the first change, even when several notes were touched.
    log::info(kStartupLog, "[Startup] Updated built-in knowledge at {}", (*updated)->string());
    (void)core::emit_event_json(events, kMemoryChangedEvent, nlohmann::json::object());
  } else {
    log::debug(kStartupLog, "[Startup] Default knowledge templates seed skipped");
  }
}

}  // namespace orvane::memory
