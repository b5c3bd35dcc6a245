#pragma once
// The root of the Total Recall store, memory/.total-recall of the
// configuration directory, and its wipe. Blocking file work: call it on the
// blocking pool.
#include <filesystem>

#include "core/result.h"

namespace orvane::total_recall {

std::filesystem::path total_recall_root(const std::filesystem::path& config_dir);

// Creates the root (owner-only) with its "assets", "thumbs" and "events"
// folders, missing parents included, and returns the root.
Result<std::filesystem::path> ensure_total_recall_dirs(const std::filesystem::path& config_dir);

// Deletes the root with everything in it (events, pictures, episodes and
// learning files alike); a root that cannot be inspected is nothing to
// delete. A link in its place is removed itself, never followed. The error
// is the system's own text.
Result<void> remove_total_recall_root(const std::filesystem::path& root);

// Removes the staged temporary files (".<stem>.<6 letters>.tmp") that a
// process ended between staging and renaming left anywhere in the root: day
// files, pictures, run records, candidates, backups. Links are not followed.
// Call it at start-up, before capture or learning can write. Returns how
// many went.
std::size_t remove_stale_store_temp_files(const std::filesystem::path& root);

}  // namespace orvane::total_recall
