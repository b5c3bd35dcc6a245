#pragma once
// Two safety nets around config.json, both in ".backups" of the configuration
// directory: a versioned backup of the file before start-up rewrites an older
// version (the ten newest are kept), and the repair the user asks for when the
// file cannot be read. Backups and damaged copies are owner-only.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "config/repair_helpers.h"
#include "core/clock.h"
#include "core/result.h"

namespace orvane::config {

inline constexpr std::size_t kKeptMigrationBackups = 10;

// Writes "config.v<version>.<local %Y%m%d_%H%M%S>.backup.json" holding `text`
// unchanged, prunes older backups and returns the new backup's path.
Result<std::filesystem::path> backup_config(std::string_view text, std::uint32_t version,
                                            const core::Clock& clock = core::system_clock());

// Copies a damaged config.json aside, then restores the newest migration
// backup that still reads, or the defaults; the sign-in state is dropped
// either way. Holds the configuration operation lock throughout.
Result<ConfigRepairOutcome> repair_config_file(const core::Clock& clock = core::system_clock());

}  // namespace orvane::config
