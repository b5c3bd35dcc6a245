#pragma once
// What the observer reads of the application above Total Recall: the live
// settings, the windows in front and the recording's state. Filled by the
// application; tests script it. Any thread.
#include <optional>
#include <string>
#include <vector>

#include "config/ai/memory_learning.h"
#include "input/focus_info.h"

namespace orvane::total_recall {

struct CaptureSettings {
  bool observation_enabled = false;
  std::vector<std::string> enabled_apps{"wechat"};
  std::vector<config::MemoryLearningCustomApp> custom_apps;
};

class ObserverHost {
 public:
  virtual ~ObserverHost() = default;
  // Absent while the application state is not registered.
  virtual std::optional<CaptureSettings> capture_settings() = 0;
  // The foreground window's focus; none without a foreground window or when
  // its focus cannot be read.
  virtual std::optional<input::FocusInfo> foreground_focus() = 0;
  // The focus captured at the last hotkey trigger.
  virtual std::optional<input::FocusInfo> last_hotkey_focus() = 0;
  // The focus saved when the current recording started.
  virtual std::optional<input::FocusInfo> saved_recording_focus() = 0;
  // Recording, processing its result, or injecting keys: the user is still
  // where the recording started.
  virtual bool recording_busy() = 0;
};

// The foreground's focus, else the hotkey focus.
std::optional<input::FocusInfo> current_focus(ObserverHost& host);

}  // namespace orvane::total_recall
