#pragma once
// Counting the captures that ended without a stored frame, per trigger and
// reason: a running summary in the log, and batches flushed into the day's
// skip-statistics file at most once per 25 skips or 60 seconds. The state
// belongs to the observer task that calls in; no lock.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "total_recall/capture_trigger.h"
#include "total_recall/event.h"

namespace orvane::total_recall {

enum class CaptureSkipReason : std::uint8_t {
  disabled,
  non_target_app,
  focus_unavailable,
  duplicate_frame,
  low_diff,
  mostly_black,
  tiny_frame,
  transient_overlay,
  screenshot_failed,
  config_dir_failed,
  encode_failed,
  write_failed,
  timeline_failed,
  queue_busy
};

// "disabled", "non_target_app", ... as the skip-statistics file holds them.
std::string_view capture_skip_reason_text(CaptureSkipReason reason);
std::optional<CaptureSkipReason> capture_skip_reason_from_text(std::string_view text);

using SkipCountKey = std::pair<CaptureTrigger, CaptureSkipReason>;

struct CaptureSkipStats {
  std::map<SkipCountKey, std::uint64_t> logged_counts;  // since the observer started
  std::map<SkipCountKey, std::uint64_t> pending_counts;  // not yet in the file
  std::uint64_t skips_since_log = 0;
  std::uint64_t skips_since_flush = 0;
  std::optional<std::chrono::steady_clock::time_point> last_log_at;
  std::optional<std::chrono::steady_clock::time_point> flush_window_start;
};

// Where a flush goes: the clock (monotonic for the windows, UTC for the
// file's day) and the configuration directory, resolved at each flush.
struct SkipFlushTarget {
  const core::Clock& clock;
  std::function<Result<std::filesystem::path>()> config_dir;
};

void record_capture_skip(CaptureSkipStats& stats, CaptureTrigger trigger, CaptureSkipReason reason,
                         const SkipFlushTarget& target);

// Puts the entries of a failed flush back for the next one; an entry whose
// reason is not a known text is dropped.
void restore_pending_skip_counts(CaptureSkipStats& stats, std::vector<TotalRecallSkipStatEntry> entries);

}  // namespace orvane::total_recall
