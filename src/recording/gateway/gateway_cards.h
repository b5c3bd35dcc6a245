#pragma once
// Notification cards for refusals the user must fix. Each is launched as a
// detached task; the gateway never waits for one.
#include <optional>
#include <string>
#include <string_view>

#include "recording/recording_app.h"

namespace orvane::recording {

// `park_overlay`: the gateway's form, which afterwards moves the overlay
// off-screen unless a recording has started meanwhile; the start task's form
// leaves the overlay to its caller.
void show_device_error_notification(RecordingApp& app, bool park_overlay);
void show_asr_error_notification(RecordingApp& app, std::string_view kind,
                                 std::optional<std::string> detail = std::nullopt);
void show_llm_not_configured_notification(RecordingApp& app);
void show_task_busy_card(RecordingApp& app);

}  // namespace orvane::recording
