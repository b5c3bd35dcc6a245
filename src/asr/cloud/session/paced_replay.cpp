#include "asr/cloud/session/paced_replay.h"

#include <fmt/format.h>

#include <algorithm>

#include "asr/cloud/session/chunked_replay.h"
#include "asr/cloud/session/stream_reader.h"
#include "audio/pcm/resample.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kChunkPeriod = 200ms;
constexpr auto kReadAfterLast = 10ms;
constexpr auto kReplayFinalBudget = 30s;

}  // namespace

asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace(AsrStream& stream, std::span<const std::int16_t> samples,
                                                                 std::uint32_t sample_rate,
                                                                 const PacedReader& read_between) {
  const core::Clock& clock = core::runtime::Runtime::require_current("send_audio_realtime_pace").clock();
  const std::size_t chunk = replay_chunk_samples(sample_rate);
  std::uint64_t sent = 0;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const auto started = clock.now_monotonic();
    const std::vector<std::int16_t> converted =
        audio::resample_linear_i16(samples.subspan(at, std::min(chunk, samples.size() - at)), sample_rate, 16000);
    if (!converted.empty()) {
      if (auto accepted = co_await stream.send_audio(converted); !accepted) {
        co_return fail("发送音频失败: " + accepted.error());
      }
      sent += converted.size();
    }
    const bool last = at + chunk >= samples.size();
    const auto budget =
        last ? std::chrono::nanoseconds(kReadAfterLast)
             : std::max<std::chrono::nanoseconds>(kChunkPeriod - (clock.now_monotonic() - started), 0ns);
    if (std::optional<std::string> ended = co_await read_between(budget)) co_return fail(std::move(*ended));
  }
  co_return sent;
}

asio::awaitable<std::optional<AsrOutcome>> await_settled_outcome(AsrStream& stream, std::chrono::seconds budget,
                                                                 InterimSeen on_interim) {
  const core::Clock& clock = core::runtime::Runtime::require_current("await_settled_outcome").clock();
  const auto since = clock.now_monotonic();
  for (;;) {
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(clock.now_monotonic() - since);
    if (spent >= budget) co_return std::nullopt;
    auto waited = co_await core::runtime::timeout(budget - spent, stream.receive_final_text());
    if (!waited) co_return std::nullopt;
    if (auto* interim = std::get_if<AsrInterim>(&*waited)) {
      if (on_interim) on_interim(*interim);
      continue;
    }
    co_return std::move(*waited);
  }
}

asio::awaitable<Result<std::string>> wait_for_final_text(AsrStream& stream, const FinalWaitTexts& texts) {
  std::optional<AsrOutcome> outcome = co_await await_settled_outcome(stream, kReplayFinalBudget);
  if (!outcome) {
    (void)co_await stream.close();
    co_return fail(std::string(texts.timed_out));
  }
  if (auto* error = std::get_if<AsrError>(&*outcome)) {
    (void)co_await stream.close();
    co_return fail(with_detail(texts.failed, error->message));
  }
  if (auto closed = co_await stream.close(); !closed) co_return fail(closed.error());
  if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) {
    co_return fail(with_detail(texts.service_error, refused->message));
  }
  co_return std::move(std::get<AsrFinal>(*outcome).text);
}

}  // namespace orvane::asr::cloud
