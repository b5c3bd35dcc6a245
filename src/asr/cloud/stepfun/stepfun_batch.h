#pragma once
// A finished recording recognised by StepFun: the whole recording in one
// request, the transcript read from the event stream that answers it within
// max(30 s, 2 x the audio + 15 s).
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>

#include "asr/speech_requests.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// Whole seconds: max(30, ceil(2 x audio seconds) + 15), the audio counted in
// 16 kHz 16-bit mono bytes.
std::chrono::seconds stepfun_request_budget(std::uint64_t pcm_bytes);

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_stepfun(
    config::StepFunAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
