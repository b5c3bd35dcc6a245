#pragma once
// The vocabulary of a recording session: who asks for a start or stop, how
// the recording is held, and the record of the running session.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/name_tables.h"
#include "input/focus_info.h"
#include "input/recording_triggers.h"
#include "input/recording_mode.h"

namespace orvane::recording {

using MonotonicInstant = std::chrono::steady_clock::time_point;
using input::RecordingMode;
using input::RecordingRequestSource;
using input::request_source_name;

using config::is_assistant_trigger_source;

// "none", "press-hold", "toggle": the payload of "recording-mode-changed".
std::string_view recording_mode_event_text(RecordingMode mode);

enum class SessionEventKind : std::uint8_t { Start, Stop };

struct SessionEvent {
  MonotonicInstant at;
  std::uint64_t elapsed_ms = 0;  // since the session's start
  SessionEventKind kind = SessionEventKind::Start;
  RecordingRequestSource source = RecordingRequestSource::Hook;
};

// The running recording, from the gateway's accepted start until the stop
// gateway or a cancel takes it out of `voice_input_session`.
struct VoiceInputSession {
  std::vector<SessionEvent> events;  // starts with the Start event
  std::optional<input::FocusInfo> focus;
  MonotonicInstant started_at;
  std::string session_id;  // random UUID v4, hyphenated
  RecordingMode mode = RecordingMode::none;
  RecordingRequestSource start_source = RecordingRequestSource::Hook;
};

// Milliseconds between two instants, whole, never negative.
std::uint64_t elapsed_ms(MonotonicInstant from, MonotonicInstant to);

}  // namespace orvane::recording
