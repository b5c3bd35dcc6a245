/*
 * Feeds a recording into a live session at speaking pace and returns the one final text. The batch
 * call checks the key, brings the samples to 16 kHz and connects; the pacing routine then gets a
 * callback that spends the pauses on keepalives and reads. The audio is finished and the final
 * text awaited only once that feed has succeeded. The same client must serve both phases, because
 * it holds the transcript folded so far.
 */
#include "asr/cloud/soniox/soniox_batch.h"

#include <algorithm>

#include "asr/cloud/log_target.h"
#include "asr/cloud/session/paced_replay.h"
#include "asr/cloud/speech_hints.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/pcm/resample.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kKeepaliveAfter = 10s;

const FinalWaitTexts kSonioxFinalWait{.timed_out = "Soniox ASR timed out",
                                .service_error = "Soniox ASR error: {}",
                                .failed = "Soniox ASR failed: {}"};

std::string service_error(std::string_view detail) { return "Soniox ASR 错误: " + std::string(detail); }

}  // namespace

asio::awaitable<std::optional<std::string>> drain_soniox_results_for(SonioxAsrClient& session,
                                                                     std::chrono::nanoseconds duration) {
  const core::Clock& clock = core::runtime::Runtime::require_current("drain_soniox_results_for").clock();
  const auto deadline = clock.now_monotonic() + duration;
  for (;;) {
    // Runs before the deadline test, so even a zero duration gives the session its chance to send
    // a keepalive.
    if (auto kept = co_await session.send_keepalive(kKeepaliveAfter); !kept) {
      co_return "发送 Soniox ASR 保活消息失败: " + humanize_cloud_asr_error(kept.error());
    }
    const auto now = clock.now_monotonic();
    if (now >= deadline) co_return std::nullopt;
    // Waits for the shorter of the time left and one slice, so a silent service cannot hold the
    // loop past the deadline or keep it from the next keepalive check.
    std::optional<SonioxStep> step = co_await session.read_step(std::min<std::chrono::nanoseconds>(deadline - now, kReadSlice));
    // No step means that the slice ran out, which is not a failure; the deadline test above
    // decides whether to go on.
    if (!step || std::holds_alternative<SonioxNothing>(*step)) continue;
    if (std::holds_alternative<SonioxEnded>(*step)) co_return service_error(interrupted_stream_text("Soniox ASR"));
    if (auto* failure = std::get_if<SonioxReadFailure>(&*step)) {
      co_return "读取 Soniox ASR 结果失败: " + humanize_cloud_asr_error(failure->text);
    }
    // The other three alternatives have returned or continued above, so this std::get cannot
    // throw. An interim outcome matches neither test below and the loop reads on.
    const AsrOutcome& outcome = std::get<AsrOutcome>(*step);
    // A final text ends the session, so one that arrives during the feed would lack the audio
    // still to be sent; it counts as a failure.
    if (std::holds_alternative<AsrFinal>(outcome)) co_return std::string("Soniox ASR 在测速音频发送完成前提前结束");
    if (auto* refused = std::get_if<AsrServiceFailure>(&outcome)) co_return service_error(refused->message);
  }
}

asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_soniox(SonioxAsrClient& session,
                                                                        std::span<const std::int16_t> samples,
                                                                        std::uint32_t sample_rate) {
  // The lambda is no coroutine itself: it passes the session and budget on and returns the
  // awaitable, which therefore does not depend on the capture.
  const PacedReader drain = [&session](std::chrono::nanoseconds budget) {
    return drain_soniox_results_for(session, budget);
  };
  co_return co_await send_audio_realtime_pace(session, samples, sample_rate, drain);
}

asio::awaitable<Result<CloudTranscript>> transcribe_batch_soniox(
    config::SonioxAsrConfig section, BatchTranscription request) {
  log::debug(kLogTarget, "[SonioxASR] Starting ASR transcription");
  if (!non_blank(section.api_key)) co_return fail("Please configure Soniox API Key");

  // Declared outside the branch because `samples` may point into it until the feed is over.
  std::vector<std::int16_t> resampled;
  std::span<const std::int16_t> samples = request.samples;
  if (request.sample_rate != 16000) {
    log::debug(kLogTarget, "[SonioxASR] Resampling from {}Hz to 16000Hz", request.sample_rate);
    resampled = audio::resample_linear_i16(request.samples, request.sample_rate, 16000);
    samples = resampled;
  }
  SonioxConnect connect{.language = request.language,
                        .api_key = std::string(core::trim_white_space(*section.api_key)),
                        .endpoint = soniox_endpoint(section.endpoint),
                        .model = section.model};
  for (const config::DictionaryEntry& entry : request.dictionary) connect.hotwords.push_back(entry.term);
  auto session = co_await soniox_asr_connect(std::move(connect));
  if (!session) co_return fail(session.error());

  auto sent = co_await send_audio_realtime_pace_soniox(**session, samples, 16000);
  if (!sent) co_return fail(sent.error());
  log::debug(kLogTarget, "[SonioxASR] Sent recorded audio in realtime pace: {} samples at 16kHz", *sent);
  if (auto finished = co_await (*session)->finish_audio(); !finished) co_return fail(finished.error());

  auto text = co_await wait_for_final_text(**session, kSonioxFinalWait);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
