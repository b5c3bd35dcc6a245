#include "total_recall/observer/capture_skip_stats.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "log/log.h"
#include "total_recall/log_target.h"
#include "total_recall/saturating.h"
#include "total_recall/skip_stats_file.h"

namespace orvane::total_recall {

namespace capture_skip_stats {

constexpr std::array<std::string_view, 14> kReasonTexts = {
    "disabled",          "non_target_app",    "focus_unavailable", "duplicate_frame", "low_diff",
    "mostly_black",      "tiny_frame",        "transient_overlay", "screenshot_failed", "config_dir_failed",
    "encode_failed",     "write_failed",      "timeline_failed",   "queue_busy"};

constexpr std::uint64_t kSkipsPerBatch = 25;
constexpr std::chrono::seconds kBatchWindow{60};

bool window_passed(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - since) >= kBatchWindow;
}

void log_summary(const CaptureSkipStats& stats, CaptureTrigger trigger) {
  std::string items;
  for (const auto& [key, count] : stats.logged_counts) {
    if (!items.empty()) items += ", ";
    items += fmt::format("{}/{}={}", capture_trigger_name(key.first), capture_skip_reason_text(key.second), count);
  }
  log::debug(kLogTarget, "[TotalRecall] capture skip stats after {}: {}", capture_trigger_name(trigger), items);
}

void flush(CaptureSkipStats& stats, std::chrono::steady_clock::time_point now, const SkipFlushTarget& target) {
  stats.skips_since_flush = 0;
  stats.flush_window_start = now;
  std::vector<TotalRecallSkipStatEntry> batch;
  for (const auto& [key, count] : stats.pending_counts) {
    batch.push_back({key.first, std::string(capture_skip_reason_text(key.second)), count});
  }
  stats.pending_counts.clear();

  const auto config_dir = target.config_dir();
  if (!config_dir) {
    log::warn(kLogTarget, "[TotalRecall] failed to flush skip stats: {}", config_dir.error());
    restore_pending_skip_counts(stats, std::move(batch));
    return;
  }
  const auto now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(target.clock.now_utc().time_since_epoch()).count();
  if (auto written = write_skip_stats(*config_dir, now_ms, batch); !written) {
    log::warn(kLogTarget, "[TotalRecall] failed to write skip stats: {}", written.error());
    restore_pending_skip_counts(stats, std::move(batch));
  }
}

}  // namespace capture_skip_stats

std::string_view capture_skip_reason_text(CaptureSkipReason reason) {
  return capture_skip_stats::kReasonTexts[static_cast<std::size_t>(reason)];
}

std::optional<CaptureSkipReason> capture_skip_reason_from_text(std::string_view text) {
  for (std::size_t i = 0; i < capture_skip_stats::kReasonTexts.size(); ++i) {
    if (capture_skip_stats::kReasonTexts[i] == text) return static_cast<CaptureSkipReason>(i);
  }
  return std::nullopt;
}

void record_capture_skip(CaptureSkipStats& stats, CaptureTrigger trigger, CaptureSkipReason reason,
                         const SkipFlushTarget& target) {
  const SkipCountKey key{trigger, reason};
  ++stats.logged_counts[key];
  ++stats.pending_counts[key];
  ++stats.skips_since_log;
  ++stats.skips_since_flush;

  const auto now = target.clock.now_monotonic();
  if (!stats.flush_window_start) stats.flush_window_start = now;

  if (stats.skips_since_log >= capture_skip_stats::kSkipsPerBatch || !stats.last_log_at ||
      capture_skip_stats::window_passed(*stats.last_log_at, now)) {
    stats.last_log_at = now;
    stats.skips_since_log = 0;
    capture_skip_stats::log_summary(stats, trigger);
  }

  if (!stats.pending_counts.empty() && (stats.skips_since_flush >= capture_skip_stats::kSkipsPerBatch ||
                                        capture_skip_stats::window_passed(*stats.flush_window_start, now))) {
    capture_skip_stats::flush(stats, now, target);
  }
}

void restore_pending_skip_counts(CaptureSkipStats& stats, std::vector<TotalRecallSkipStatEntry> entries) {
  for (const auto& entry : entries) {
    const auto reason = capture_skip_reason_from_text(entry.reason);
    if (!reason) continue;
    auto& pending = stats.pending_counts[{entry.trigger, *reason}];
    pending = saturating_add(pending, entry.count);
    stats.skips_since_flush = saturating_add(stats.skips_since_flush, entry.count);
  }
}

}  // namespace orvane::total_recall
