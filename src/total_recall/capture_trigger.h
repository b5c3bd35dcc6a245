#pragma once
// What made Total Recall take a screenshot, in the order the store numbers them.
#include <cstdint>
#include <string_view>

namespace orvane::total_recall {

enum class CaptureTrigger : std::uint8_t {
  app_switch,
  window_focus,
  click,
  typing_pause,
  scroll_stop,
  enter_send,
  voice_input_paste,
  voice_assistant_paste,
  visual_change,
  idle,
  manual
};

// "AppSwitch", "WindowFocus", ... "Manual".
constexpr std::string_view capture_trigger_name(CaptureTrigger trigger) {
  constexpr std::string_view names[] = {"AppSwitch",       "WindowFocus",     "Click",
                                        "TypingPause",     "ScrollStop",      "EnterSend",
                                        "VoiceInputPaste", "VoiceAssistantPaste", "VisualChange",
                                        "Idle",            "Manual"};
  return names[static_cast<std::size_t>(trigger)];
}

}  // namespace orvane::total_recall
