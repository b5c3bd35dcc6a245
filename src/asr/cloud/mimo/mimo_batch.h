#pragma once
// A finished recording recognised by Xiaomi MiMo: the base address and key
// chosen by the access method, and recordings over 225 s sent as sequential
// segments of 210 s so that each request stays below MiMo's base64 limit.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asr/speech_requests.h"
#include "config/asr/services/mimo_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// A half-open range [start, end) of 16 kHz samples.
struct SampleRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const SampleRange&) const = default;
};

// One range up to 3,600,000 samples; beyond that ranges of 3,360,000 while
// more than 3,600,000 remain, then the rest.
std::vector<SampleRange> plan_mimo_segments(std::size_t samples);

// The base address a MiMo request goes to under these settings.
std::string mimo_base_url(const config::MimoAsrConfig& section);

boost::asio::awaitable<Result<std::string>> transcribe_batch_mimo(std::optional<std::string> language,
                                                                  std::span<const std::int16_t> samples,
                                                                  config::MimoAsrConfig section,
                                                                  std::uint32_t sample_rate);

// The registry's transcriber.
boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_mimo_provider(config::MimoAsrConfig section,
                                                                               BatchTranscription request);

}  // namespace orvane::asr::cloud
