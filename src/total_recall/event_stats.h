#pragma once
// The statistics of the settings page and of "total-recall-updated": events in
// all and of today, their screenshot bytes, and the learning runs' tokens.
// Blocking file work; any thread may call.
#include <filesystem>

#include "total_recall/event.h"

namespace orvane::total_recall {

// Never fails: unreadable events count as none, unreadable learning totals
// as zero. A day file unchanged since the last call (same size, time and
// file) is not read again.
TotalRecallStats compute_total_recall_stats(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall
