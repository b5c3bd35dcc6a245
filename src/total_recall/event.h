#pragma once
// The records of the Total Recall store: one stored frame, a day's skip
// counts and the statistics of the settings page. Their JSON forms are in
// event_json.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "total_recall/capture_trigger.h"

namespace orvane::total_recall {

// One stored frame, one line of its day's event file.
struct TotalRecallEvent {
  std::string id;  // "tr_<timestamp_ms>_<8 hex digits>"
  std::int64_t timestamp_ms = 0;  // Unix ms; chooses the day file
  CaptureTrigger trigger = CaptureTrigger::app_switch;
  std::string app;
  std::optional<std::string> window;
  std::optional<std::string> conversation_key;
  std::string screenshot_path;  // relative to the configuration directory, "/" separated
  std::string thumb_path;
  std::uint32_t width = 0;  // pixels of the captured frame
  std::uint32_t height = 0;
  std::uint64_t file_size = 0;  // bytes of the screenshot JPEG
  std::optional<double> diff_score;
  std::optional<std::uint64_t> frame_hash;
  std::string capture_role;  // empty: none
  bool draft_related = false;
  std::optional<std::string> skip_reason;

  bool operator==(const TotalRecallEvent&) const = default;
};

struct TotalRecallSkipStatEntry {
  CaptureTrigger trigger = CaptureTrigger::app_switch;
  std::string reason;  // a skip reason's text, trimmed, never empty
  std::uint64_t count = 0;

  bool operator==(const TotalRecallSkipStatEntry&) const = default;
};

// The content of skip-stats/<day>.json.
struct TotalRecallSkipStats {
  std::string date;  // the day key of the file
  std::vector<TotalRecallSkipStatEntry> entries;

  bool operator==(const TotalRecallSkipStats&) const = default;
};

struct TotalRecallStats {
  std::uint64_t total_events = 0;
  std::uint64_t today_events = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t learning_input_tokens = 0;
  std::uint64_t learning_output_tokens = 0;
  std::uint64_t learning_total_tokens = 0;

  bool operator==(const TotalRecallStats&) const = default;
};

}  // namespace orvane::total_recall
