#pragma once
// Replays a recorded clip into an open stream: 200 ms chunks, each converted
// to 16 kHz on its own, sent back to back, then the end of the audio. The
// caller waits for the text and closes the stream.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <span>

#include "asr/asr_stream.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// Samples of 200 ms at `sample_rate` (at least 1).
std::size_t replay_chunk_samples(std::uint32_t sample_rate);

// The number of 16 kHz samples sent; "发送音频失败: {}" or "结束音频流失败: {}".
boost::asio::awaitable<Result<std::uint64_t>> send_audio_chunked(AsrStream& stream,
                                                                  std::span<const std::int16_t> samples,
                                                                  std::uint32_t sample_rate);

}  // namespace orvane::asr::cloud
