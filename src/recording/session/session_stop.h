#pragma once
// The stop of a recording and its hand-off to processing: a streaming
// recording is told to finish over its stop signal, a batch recording is
// collected whole and given to a new batch recognition task. Dictations of
// 5 s and more are first registered as protected history records, and a
// processing timeout that grows with the recording is armed.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "core/result.h"
#include "recording/recording_app.h"

namespace orvane::recording {

inline constexpr std::uint32_t kSampleRate = 48000;

// What the stop gateway hands over.
struct StopRequest {
  std::optional<std::uint64_t> session_duration_ms;  // none without a session record
  std::string trigger_source;                        // may be empty
  std::shared_ptr<VoiceInputLatency> latency;        // dictation sources only
  bool was_streaming = false;
};

// Runs the stop; on failure returns the UI to idle unless a new recording or
// an undo window has taken over.
boost::asio::awaitable<void> gateway_stop_task(RecordingApp& app, StopRequest request);
boost::asio::awaitable<Result<void>> stop_recording_internal(RecordingApp& app, StopRequest request);

// Registers a dictation's audio as a protected history record and keeps its
// id pending; a failure is logged and recognition goes on without it.
boost::asio::awaitable<void> create_protected_record(RecordingApp& app, config::AppConfig config,
                                                     std::vector<std::int16_t> samples,
                                                     std::shared_ptr<VoiceInputLatency> latency, bool streaming);

}  // namespace orvane::recording
