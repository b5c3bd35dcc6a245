#pragma once
// The realtime cloud recognition of one streaming recording. It opens the
// speech provider's stream, forwards the captured audio while the user
// speaks (200 ms units, 100 ms for Fun-ASR realtime; the backlog from the
// connection phase back to back, then at least 50 ms apart), and on the stop
// signal sends the rest, flushes the stream, waits up to 30 whole seconds
// for the final text and closes it. Every received chunk also goes into the
// shared snapshot, from which the stop path writes the protected record and
// a cancel offers its undo.
//
// One task; it alone reads the capture channel and the stop channel, and
// never blocks on either. Dropping it drops the stream without a close.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/speech_providers.h"
#include "config/state/shared_cells.h"
#include "core/events.h"
#include "core/result.h"
#include "recording/recording_app.h"

namespace orvane::recording {

struct StreamingAsrResult {
  std::string text;                 // as the service sent it; empty after the near-silence rule
  std::string trigger_source;       // from the stop signal; empty when the channel closed without one
  std::vector<std::int16_t> audio;  // every captured sample, mono 48 kHz, in order
  std::optional<std::uint64_t> model_ms;
  std::optional<asr::AsrCorrection> correction;
  std::optional<std::string> session_id;
  std::shared_ptr<VoiceInputLatency> latency;
  std::uint64_t final_wait_ms = 0;  // from the start of the final wait until the stream was closed
};

struct StreamingAsrFailure {
  std::string message;              // for the user; may begin "AUTH_EXPIRED:"
  std::vector<std::int16_t> audio;  // received so far (before the stream opened: the queued backlog)
};

using StreamingAsrOutcome = std::expected<StreamingAsrResult, StreamingAsrFailure>;

// Opens the provider's stream; the failure is the user's message.
using StreamConnector =
    std::function<boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>>(const StreamingAsrConfig& config)>;

struct StreamingSessionContext {
  std::shared_ptr<config::Locked<std::vector<std::int16_t>>> snapshot{};  // appended with every chunk
  core::EventBus* events = nullptr;                                     // "auth-expired"; may be null
  StreamConnector connect{};  // empty: the speech-provider registry's client
};

boost::asio::awaitable<StreamingAsrOutcome> run_streaming_asr_session(StreamingAsrInput input,
                                                                      StreamingSessionContext context);

// The registry's client for the configured provider: refusals and missing
// settings first, then its connect (exposed for the session's tests).
boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_provider_stream(const StreamingAsrConfig& config,
                                                                                     core::EventBus* events);

}  // namespace orvane::recording
