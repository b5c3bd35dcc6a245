#include "recording/recording_app.h"

namespace orvane::recording {

void emit_recording_status(RecordingApp& app, std::string_view status) {
  (void)core::emit_event_str(app.events, "recording-status-changed", status);
}

void show_idle(RecordingApp& app) {
  emit_recording_status(app, "idle");
  if (app.ui.has_overlay()) app.ui.move_overlay_offscreen();
}

}  // namespace orvane::recording
