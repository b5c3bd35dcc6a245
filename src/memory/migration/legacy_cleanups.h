#pragma once
// Clean-ups of places earlier releases used in the memory folder, run by the
// start-up maintenance on every start: the folder memory/.orvane, core-file
// backups lying loose in the memory folder, and "preference.md", whose text
// now belongs in "style.md". Each resolves the memory folder itself and
// returns an error text instead of stopping the start. Blocks on the disk.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

// "user.*.backup.md" or "preference.*.backup.md": an older release's core-file backup.
bool is_legacy_core_backup_name(std::string_view file_name);

// Moves the front-matter strip marker out, then removes the folder (a link
// in it is removed as a link; its target is never entered). False when there is none.
Result<bool> retire_legacy_memory_subdir();

// Moves user.*.backup.md and preference.*.backup.md, lying loose in the
// memory folder or where an earlier start put them inside the Total Recall
// store, into the core backup folder and keeps the five newest numbered
// backups per file. The count moved.
Result<std::uint64_t> relocate_legacy_core_backups();

// Once: "preference.md" and the configured preference text go into an empty
// "style.md"; "preference.md" is backed up and removed and a marker written.
// True when the merge was done now.
Result<bool> merge_legacy_preference_into_style(const std::optional<std::string>& preference);

}  // namespace orvane::memory
