#pragma once
// The recording gateway: the one entry through which the triggers start and
// stop a recording, and the ESC cancel. Each decides synchronously on the
// caller's thread (hook, poll or timer thread, or a command task), launches
// its task and returns at once.
#include <cstdint>
#include <functional>
#include <memory>

#include "recording/recording_app.h"
#include "recording/session_types.h"

namespace orvane::recording {

inline constexpr std::string_view kNoInputDeviceMessage = "未检测到音频输入设备，请检查麦克风连接";
// "recording-start-refused": a start refused while the assistant's run waits
// for the user's answer on its card; the overlay asks for the answer first.
inline constexpr std::string_view kAwaitingApprovalRefusal = "awaiting_approval";

enum class StartDecision {
  refused,         // refused, debounced or yielded (or the toggle's stop was refused)
  started,         // claimed: the session start must run next
  toggle_stopped,  // a toggle request stopped the running toggle recording
};

// The start decision without the start task: the checks, refusals, events
// and cards, the claim and the new session. `session_ready` is handed the
// session once it is in place (for the start task, so it can tell a stop or
// a newer start that came before it ran), before the window work (overlay,
// notification) that can take a busy main thread long: the hotkey's start
// opens the microphone there, so the user's first words are not lost to it.
using SessionReady = std::function<void(std::shared_ptr<VoiceInputSession>)>;
StartDecision admit_recording_start(RecordingApp& app, RecordingMode mode, RecordingRequestSource source,
                                    const SessionReady& session_ready = {});

// True when a recording was started (its start task launched), or when a
// toggle request stopped the running toggle recording; false when refused,
// debounced or yielded.
bool request_start_recording(RecordingApp& app, RecordingMode mode, RecordingRequestSource source);

// True when the stop was accepted and the stop task launched.
bool request_stop_recording(RecordingApp& app, RecordingRequestSource source);

// True when ESC cancel is enabled and a recording or its processing was
// running; the cancel task has then been launched.
bool handle_esc_cancel(RecordingApp& app);

}  // namespace orvane::recording
