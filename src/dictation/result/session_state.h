#pragma once
// The shared recording state as the dictation tasks touch it: the IdleGuard
// test (a newer recording or a pending undo owns the interface), the return
// of the interface to idle and the pending protected record. Every function
// tolerates a missing state. The session's own resets (capture buffers, the
// idle guard's cleanup) and the model name of a configuration are the
// recording's (recording/session/session_helpers.h).
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/runtime/awaitable_flag.h"
#include "dictation/dictation_services.h"
#include "history/latency.h"
#include "recording/session/session_helpers.h"

namespace orvane::dictation {

// True when there is no state, or no recording runs and no undo waits.
bool is_dictation_session_idle(const recording::RecordingState* state);
// A run that ended without a result ends processing, unless a newer recording
// or an open undo window owns the session; true when it did (or there is none).
bool ends_processing(recording::RecordingState* state);

// The bus that reaches the "main" window; null while it does not exist.
core::EventBus* main_window_events(DictationServices& services);
// A text event to the "overlay" window; nothing when it does not exist.
void emit_to_overlay(DictationServices& services, std::string_view event_name, std::string_view text);

// "recording-status-changed" with "idle" to every window, then the overlay off-screen.
void return_interface_to_idle(DictationServices& services);

// recording::finish_processing_ui on the dictation's services.
void finish_processing_ui(DictationServices& services, history::VoiceInputLatencySink* latency);

// recording::restore_audio_after_recording on the dictation's state and mute.
boost::asio::awaitable<void> restore_audio_after_recording(DictationServices& services, std::string label);

// Asks the capture thread to rebuild its stream before the next start
// (`reason` is logged); never waits.
void force_rebind_if_idle(audio::AudioThreadSlot* capture, std::string reason);

// Takes the id of the protected record written at the stop out of its slot.
std::optional<std::string> take_pending_protected_record_id(recording::RecordingState* state);

// The live configuration's provider and model (recording::current_asr_model_name);
// both none without a state.
std::pair<std::optional<std::string>, std::optional<std::string>> current_asr_selection(const state::AppState* state);

// The focus captured when the recording started, in the history's form.
std::optional<input::FocusInfo> recording_focus_info(const recording::RecordingState* state);

// Where a delivery goes: the focus saved at the recording's start, else the
// running session's own; none without a state.
std::optional<input::FocusInfo> saved_recording_focus_target(const recording::RecordingState* state);

// The agent cancel flag cleared for a new run and shared with it; a flag of
// its own without a state.
std::shared_ptr<core::runtime::AwaitableFlag> take_agent_cancel_flag(DictationState* state);

// Whether a delivery that ended may put the status back to idle: yes without
// a state, no while a new recording runs, else yes while it is still processing.
bool can_reset_status_to_idle(const recording::RecordingState* state);

enum class DeliverySlot { pending_assistant_record, pending_voice_input_record };
// Empties the slot only while it still holds `id`: an older delivery never
// clears a newer one's.
void clear_active_slot_if_matches(recording::RecordingState* state, DeliverySlot slot, std::string_view id);

}  // namespace orvane::dictation
