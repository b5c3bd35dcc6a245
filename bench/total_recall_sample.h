#pragma once
// A captured frame as a busy chat produces them, for the Total Recall
// benchmarks' year-sized stores.
#include <cstdint>
#include <string>

#include "total_recall/event.h"

namespace orvane::bench {

inline constexpr std::int64_t kTotalRecallFirstDayMs = 1704110400000;  // 2024-01-01 12:00 UTC
inline constexpr std::int64_t kDayMs = 86'400'000;

// The n-th frame at that time, with an id of its own.
inline total_recall::TotalRecallEvent sample_total_recall_event(std::int64_t timestamp_ms, int n) {
  total_recall::TotalRecallEvent event;
  event.id = "tr_" + std::to_string(timestamp_ms) + "_" + std::to_string(10000000 + n);
  event.timestamp_ms = timestamp_ms;
  event.trigger = total_recall::CaptureTrigger::typing_pause;
  event.app = "WeChat";
  event.window = "项目讨论群";
  event.conversation_key = "WeChat:项目讨论群";
  event.screenshot_path = "memory/.total-recall/assets/2024-01-01/" + event.id + ".jpg";
  event.thumb_path = "memory/.total-recall/thumbs/2024-01-01/" + event.id + ".jpg";
  event.width = 1920;
  event.height = 1080;
  event.file_size = 183'412;
  event.diff_score = 0.0421;
  event.frame_hash = 0x9c1f04ab12345678ULL + static_cast<std::uint64_t>(n);
  event.capture_role = "interaction";
  event.draft_related = true;
  return event;
}

}  // namespace orvane::bench
