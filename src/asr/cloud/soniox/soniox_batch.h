#pragma once
// A finished recording recognised by Soniox's realtime service: one session
// fed at real-time pace, the pauses spent draining the service's messages
// (with a keepalive after 10 s without a send), then the end of the audio
// and the final text within 30 s.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "asr/cloud/soniox/soniox_asr.h"
#include "asr/speech_requests.h"
#include "config/asr/services/soniox_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// Reads the session's messages for `duration`: none when it passed quietly,
// else the message that ends the feed (the service ended or failed, a read
// or a keepalive failed).
boost::asio::awaitable<std::optional<std::string>> drain_soniox_results_for(SonioxAsrClient& session,
                                                                            std::chrono::nanoseconds duration);

// The number of 16 kHz samples sent, or the message that ended the feed.
boost::asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_soniox(SonioxAsrClient& session,
                                                                               std::span<const std::int16_t> samples,
                                                                               std::uint32_t sample_rate);

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_soniox(
    config::SonioxAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
