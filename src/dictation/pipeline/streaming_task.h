#pragma once
// The task of a streaming recording: it drives the cloud streaming session
// from the first audio chunk to the final text and hands that to the result
// handler. A failed session is handled here: an expired login, a silent
// microphone, or any other failure (kept with its audio in an error record,
// notified and emitted as "asr-error"). Every step that returns the
// interface to idle first checks that no newer recording owns it.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asr/asr_stream.h"
#include "dictation/dictation_services.h"
#include "recording/streaming/streaming_session.h"

namespace orvane::dictation {

using StreamingSessionResult = recording::StreamingAsrResult;
using StreamingSessionError = recording::StreamingAsrFailure;
using StreamingSessionOutcome = recording::StreamingAsrOutcome;

// The cloud streaming session, already bound to its audio chunks, settings
// and stop signal by the recording start.
using StreamingSession = std::function<boost::asio::awaitable<StreamingSessionOutcome>()>;

boost::asio::awaitable<void> run_streaming_asr_task(DictationServices& services, std::string provider_id,
                                                    StreamingSession session);

// The peak absolute sample value; -32768 counts as 32768.
std::uint32_t peak_amplitude(std::span<const std::int16_t> samples);

}  // namespace orvane::dictation
