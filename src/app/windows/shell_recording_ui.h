#pragma once
// The shell's windows as the recording session and its dictation use them:
// the overlay, the notification card, the agent log and the main window.
// Any thread; window work from a runtime task is queued on the main thread
// (window_work.h).
#include "app/app_handle.h"
#include "recording/recording_app.h"

namespace orvane::app::windows {

class ShellRecordingUi final : public recording::RecordingUi {
 public:
  explicit ShellRecordingUi(AppHandle& app) : app_(app) {}

  Result<void> position_overlay_at_cursor_monitor() override;
  bool has_overlay() override;
  void move_overlay_offscreen() override;
  Result<void> set_overlay_mouse_passthrough(bool passthrough) override;
  void raise_overlay_topmost() override;
  Result<void> hide_notification() override;
  boost::asio::awaitable<Result<void>> present_notification(std::string kind,
                                                            std::optional<std::string> message) override;
  bool has_main_window() override;
  Result<void> hide_agent_log() override;

 private:
  std::shared_ptr<platform::Window> overlay();

  AppHandle& app_;
};

}  // namespace orvane::app::windows
