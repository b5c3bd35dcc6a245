#include "asr/cloud/session/chunked_replay.h"

#include <algorithm>

#include "audio/pcm/resample.h"

namespace orvane::asr::cloud {

std::size_t replay_chunk_samples(std::uint32_t sample_rate) { return std::max<std::size_t>(sample_rate / 5, 1); }

boost::asio::awaitable<Result<std::uint64_t>> send_audio_chunked(AsrStream& stream,
                                                                  std::span<const std::int16_t> samples,
                                                                  std::uint32_t sample_rate) {
  const std::size_t chunk = replay_chunk_samples(sample_rate);
  std::uint64_t sent = 0;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const std::vector<std::int16_t> converted =
        audio::resample_linear_i16(samples.subspan(at, std::min(chunk, samples.size() - at)), sample_rate, 16000);
    if (auto accepted = co_await stream.send_audio(converted); !accepted) {
      co_return fail("发送音频失败: " + accepted.error());
    }
    sent += converted.size();
  }
  if (auto finished = co_await stream.finish_audio(); !finished) co_return fail("结束音频流失败: " + finished.error());
  co_return sent;
}

}  // namespace orvane::asr::cloud
