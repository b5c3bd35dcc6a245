#pragma once
// Everything the store and the capture decide by trigger, one row per
// trigger in declaration order: the name stored in JSON, the role the capture
// writes, whether the frame belongs to a draft being written, the position in
// a day's skip statistics and the preference among context screenshots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "total_recall/capture_trigger.h"

namespace orvane::total_recall {

struct CaptureTriggerFacts {
  CaptureTrigger trigger;
  std::string_view stored_name;   // "app_switch"
  std::string_view capture_role;  // "anchor"
  bool draft_related;
  std::uint8_t skip_stats_rank;          // lower is written first
  std::uint8_t context_screenshot_rank;  // lower is preferred
};

inline constexpr std::array<CaptureTriggerFacts, 11> capture_trigger_table{{
    {CaptureTrigger::app_switch, "app_switch", "anchor", false, 0, 0},
    {CaptureTrigger::window_focus, "window_focus", "anchor", false, 1, 0},
    {CaptureTrigger::click, "click", "interaction", false, 7, 0},
    {CaptureTrigger::typing_pause, "typing_pause", "interaction", true, 5, 1},
    {CaptureTrigger::scroll_stop, "scroll_stop", "interaction", false, 6, 0},
    {CaptureTrigger::enter_send, "enter_send", "post_send", false, 2, 2},
    {CaptureTrigger::voice_input_paste, "voice_input_paste", "voice_output", true, 4, 2},
    {CaptureTrigger::voice_assistant_paste, "voice_assistant_paste", "voice_output", true, 3, 2},
    {CaptureTrigger::visual_change, "visual_change", "visual_fallback", false, 8, 3},
    {CaptureTrigger::idle, "idle", "idle_context", false, 9, 4},
    {CaptureTrigger::manual, "manual", "anchor", false, 10, 0},
}};

static_assert([] {
  for (std::size_t i = 0; i < capture_trigger_table.size(); ++i) {
    if (static_cast<std::size_t>(capture_trigger_table[i].trigger) != i) return false;
  }
  return true;
}(), "rows stand in declaration order");

constexpr const CaptureTriggerFacts& capture_trigger_facts(CaptureTrigger trigger) {
  return capture_trigger_table[static_cast<std::size_t>(trigger)];
}

}  // namespace orvane::total_recall
