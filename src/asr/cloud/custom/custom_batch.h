#pragma once
// A finished recording recognised by one of the user's OpenAI-compatible
// speech endpoints: the whole recording as one WAV file in one request.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asr/speech_requests.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

boost::asio::awaitable<Result<std::string>> transcribe_batch_custom_openai(std::optional<std::string> language,
                                                                           std::span<const std::int16_t> samples,
                                                                           config::CustomAsrProviderConfig provider,
                                                                           std::uint32_t sample_rate);

// The registry's transcriber: the one of the user's endpoints that the provider id names.
boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_custom_provider(
    std::vector<config::CustomAsrProviderConfig> entries, BatchTranscription request);

}  // namespace orvane::asr::cloud
