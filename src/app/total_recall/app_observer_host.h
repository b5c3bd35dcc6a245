#pragma once
// The observer's view of the running application, read afresh at each call
// from the managed states: the live Total Recall settings, the foreground
// window (_NET_ACTIVE_WINDOW on X11), the hotkey's focus, and the
// recording's flags with the focus it saved at its start.
#include "app/managed_states.h"
#include "total_recall/observer/observer_host.h"

namespace orvane::app {

class AppObserverHost final : public total_recall::ObserverHost {
 public:
  // `states` outlives this object.
  explicit AppObserverHost(const ManagedStates& states) : states_(states) {}

  std::optional<total_recall::CaptureSettings> capture_settings() override;
  std::optional<input::FocusInfo> foreground_focus() override;
  std::optional<input::FocusInfo> last_hotkey_focus() override;
  std::optional<input::FocusInfo> saved_recording_focus() override;
  bool recording_busy() override;

 private:
  const ManagedStates& states_;
};

}  // namespace orvane::app
