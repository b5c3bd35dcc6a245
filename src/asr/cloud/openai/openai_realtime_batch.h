#pragma once
// A finished recording recognised by OpenAI's realtime transcription: one
// session fed at real-time pace (the pauses spent reading it), the commit,
// then the final text within 30 s.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <span>

#include "asr/cloud/openai/openai_realtime_asr.h"
#include "asr/speech_requests.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// The number of 16 kHz samples sent, or the message that ended the feed.
boost::asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_openai(OpenAiRealtimeAsrClient& session,
                                                                               std::span<const std::int16_t> samples,
                                                                               std::uint32_t sample_rate);

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_openai_realtime(
    config::OpenAiRealtimeAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
