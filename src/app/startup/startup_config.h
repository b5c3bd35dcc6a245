#pragma once
// The start-up's load of config.json into the live configuration: the file is
// created with defaults on a first run, migrated when it is older, and written
// back (after a backup) only when the migration or a start-up fix changed it.
// An unreadable or invalid file is left as it is and the defaults are used.
#include "config/app_config.h"
#include "state/app_state.h"

namespace orvane::app::startup {

// Whether the file read from disk must be written back after migration.
bool startup_write_back_needed(const config::AppConfig& before, const config::AppConfig& after, bool fixes_changed);

// "v3", or "v1 (no version field)" for a file without config_version.
std::string config_version_label(std::uint32_t version);

// Main thread, during setup, before the state is registered.
void load_startup_config(state::AppState& state);

}  // namespace orvane::app::startup
