#pragma once
// A finished recording recognised by Volcengine: one session, the audio sent
// in half-second chunks without pacing, then the final text within a budget
// of max(30 s, 1.5 x the audio).
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>

#include "asr/speech_requests.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// Whole seconds: the larger of 30 and 1.5 x the audio, rounded up.
std::chrono::seconds volcengine_result_budget(std::uint64_t samples_16k);

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_volcengine(
    config::VolcengineAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
