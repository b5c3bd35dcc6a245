#include "recording/recording_app.h"

namespace orvane::recording {

void emit_recording_status(RecordingApp& app, std::string_view status) {
  (void)core::emit_event_str(app.events, "recording-status-changed", status);
}

}  // namespace orvane::recording
