#pragma once
// The shared recording state as the dictation tasks touch it: the IdleGuard
// test (a newer recording or a pending undo owns the interface), the return
// of the interface to idle, the capture buffers and the pending protected
// record. Every function tolerates a missing state.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "dictation/dictation_services.h"
#include "history/latency.h"

namespace orvane::dictation {

// True when there is no state, or no recording runs and no undo waits.
bool is_dictation_session_idle(const config::AppState* state);

// Empties the captured samples (releasing their storage).
void reset_capture_buffers(config::AppState& state);

// "recording-status-changed" with "idle" to every window, then the overlay off-screen.
void return_interface_to_idle(DictationServices& services);

// When the session is idle: clears `is_processing` and the capture buffers
// and returns the interface to idle. Stages "processing_ui_finished" in any case.
void finish_processing_ui(DictationServices& services, history::VoiceInputLatencySink* latency);

// The state part of ending a failed streaming recording: capture streaming
// stopped, `is_recording` cleared, the recording timers aborted.
void restore_recording_state(config::AppState& state, std::string_view label);
// services.restore_audio_after_recording, or restore_recording_state.
void restore_audio_after_recording(DictationServices& services, std::string_view label);

// When the session is idle: the streaming flags, the recording mode, the
// stop signal, the processing watchdog and the capture buffers are reset.
void idle_guard_cleanup(config::AppState& state, std::string_view reason);

// Takes the id of the protected record written at the stop out of its slot.
std::optional<std::string> take_pending_protected_record_id(config::AppState* state);

// The configured speech provider and its model name ("sensevoice" for the
// local model; the service's model where one is configured).
std::pair<std::string, std::optional<std::string>> current_asr_model_name(const config::AppConfig& config);

// The live configuration's provider and model; both none without a state.
std::pair<std::optional<std::string>, std::optional<std::string>> current_asr_selection(const config::AppState* state);

// The focus captured when the recording started, in the history's form.
std::optional<input::FocusInfo> recording_focus_info(const config::AppState* state);

}  // namespace orvane::dictation
