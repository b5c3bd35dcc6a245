#pragma once
// The latest relevant Total Recall segment of a voice-assistant run: the
// newest episode that ended within the 15 minutes before the key press and,
// when the focused application is known, belongs to it; its distinct frames
// whose screenshots exist, best first; and one page of them, oldest first,
// with the screenshots read. Blocking file reads; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent/assistant_prompt/assistant_prompt.h"
#include "core/result.h"
#include "input/focus_info.h"
#include "total_recall/episodes/episode.h"

namespace orvane::agent {

inline constexpr std::int64_t kLatestSegmentWindowMs = 900'000;

// One screenshot of a page; the image data travels outside the document.
struct TotalRecallSegmentImage {
  std::uint64_t image_index = 0;  // 1 for the first image of this call
  std::string event_id;
  std::int64_t timestamp_ms = 0;
  std::int64_t seconds_before_trigger = 0;
  std::string trigger;  // display name, "AppSwitch"
  std::string capture_role;
  std::optional<std::string> window{};
  std::optional<std::string> conversation_key{};
  std::string screenshot_path;
  std::string description;
  std::string image_base64;
};

struct LatestSegmentPage {
  std::string status;  // "loaded" or "no_images"
  std::string segment_id;
  std::string app;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::uint64_t event_count = 0;
  std::vector<TotalRecallSegmentImage> images{};
  bool has_more = false;
  std::optional<std::uint64_t> next_cursor{};
};

// The first episode, newest end first, whose end lies in [trigger - 15 min,
// trigger] and that matches the focus (none: any). Only episodes whose stored
// end lies in the window are joined with their events.
Result<std::optional<total_recall::TotalRecallEpisode>> select_latest_segment(
    const std::filesystem::path& config_dir, std::int64_t trigger_time_ms,
    const std::optional<input::FocusInfo>& focus);

// Newest first, those with a screenshot, one per frame hash (else path), then
// by trigger preference and newest first.
std::vector<total_recall::TotalRecallEvent> segment_frame_candidates(
    const std::filesystem::path& config_dir, const std::vector<total_recall::TotalRecallEvent>& events);

// The segment to offer: its id and its number of frame candidates; none
// without a segment or without a candidate.
Result<std::optional<RecallSegmentHint>> preflight_latest_segment(const std::filesystem::path& config_dir,
                                                                  std::int64_t trigger_time_ms,
                                                                  const std::optional<input::FocusInfo>& focus);

// The page from `cursor` (absent: 0) of at most `max_images` candidates
// (absent 6, 0 gives 1, cap 12); none without a segment.
Result<std::optional<LatestSegmentPage>> load_segment_context(const std::filesystem::path& config_dir,
                                                              std::int64_t trigger_time_ms,
                                                              const std::optional<input::FocusInfo>& focus,
                                                              std::optional<std::uint64_t> max_images,
                                                              std::optional<std::uint64_t> cursor);

}  // namespace orvane::agent
