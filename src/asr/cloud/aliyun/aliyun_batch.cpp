/*
 * Transcribes a finished recording, either in one request or by replaying it through realtime
 * sessions. Samples arrive at 48 kHz and are resampled to 16 kHz, but silence is judged on the 48
 * kHz input. On the realtime road the recording is planned into segments, and each attempt at a
 * segment opens a session, sends paced chunks, finishes the audio and waits for the final text.
 * Traffic-limit errors are retried per segment at a lower speed; a failure with server turn
 * detection restarts the whole recording in manual mode.
 */
#include "asr/cloud/aliyun/aliyun_batch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "asr/cloud/aliyun/aliyun_segments.h"
#include "asr/cloud/aliyun/fun_asr_client.h"
#include "asr/cloud/aliyun/fun_asr_flash.h"
#include "asr/cloud/aliyun/qwen_realtime_client.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/session/paced_replay.h"
#include "asr/cloud/speech_hints.h"
#include "asr/cloud/stream_rules.h"
#include "audio/pcm/resample.h"
#include "audio/pcm/wav.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Segment = std::pair<std::uint64_t, std::uint64_t>;

constexpr double kReplayBytesPerSecond = 1'310'720.0;
constexpr auto kPauseAfterLastChunk = 20ms;
constexpr std::chrono::seconds kFinalBudget{30};
// Chunk sizes count samples, not bytes: at 16 kHz this is 100 ms of audio, and the Qwen size below
// is 400 ms.
constexpr std::size_t kFunAsrChunk = 1'600;
constexpr std::size_t kQwenChunk = 6'400;
constexpr double kFlashMaxSeconds = 300.0;

// Whatever model the streaming test rejects takes the single-request road.
bool is_flash_model(std::string_view model) { return !aliyun_model_supports_streaming(model); }

std::string_view mode_label(bool vad) { return vad ? "vad" : "manual"; }

// Expects 48 kHz input, where the minimum length is one second; anything shorter is never called
// silent. Samples from -9 to 9 pass, and a single 10 or -10 makes the answer false.
bool near_silent(std::span<const std::int16_t> samples_48k) {
  if (samples_48k.size() < 48'000) return false;
  return std::ranges::all_of(samples_48k, [](std::int16_t s) { return std::abs(static_cast<int>(s)) < 10; });
}


// `since` must come from the same clock, or the difference means nothing.
double seconds_since(const core::Clock& clock, std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(clock.now_monotonic() - since).count();
}

// Only the Qwen session receives `vad`; the Fun-ASR connect has no such field, and the batch
// function below clears the flag for those models.
asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_session(const AliyunRecognition& recognition, bool vad) {
  const std::string url = aliyun_ws_endpoint(recognition.endpoint, recognition.model);
  if (is_fun_asr_realtime_model(recognition.model)) {
    FunAsrConnect connect{.api_key = recognition.api_key,
                          .endpoint = url,
                          .model = recognition.model,
                          .hotwords = recognition.hotwords,
                          .rest = recognition.rest,
                          .network = recognition.network};
    auto client = co_await aliyun_fun_asr_connect(std::move(connect));
    if (!client) co_return fail(client.error());
    co_return std::unique_ptr<AsrStream>(std::move(*client));
  }
  QwenConnect connect{.language = recognition.language,
                      .api_key = recognition.api_key,
                      .url = url,
                      .model = recognition.model,
                      .server_vad = vad,
                      .network = recognition.network};
  auto client = co_await aliyun_qwen_asr_connect(std::move(connect));
  if (!client) co_return fail(client.error());
  co_return std::unique_ptr<AsrStream>(std::move(*client));
}

void log_partial_result(const AsrInterim& interim) {
  log::debug(kLogTarget, "[CloudASR] Aliyun realtime partial result: {} chars", core::count_chars(interim.text));
}

// The final wait of one attempt: 30 whole seconds for the final text.
asio::awaitable<Result<std::string>> await_final_text(AsrStream& stream, std::size_t index, std::size_t count) {
  const core::Clock& clock = core::runtime::Runtime::require_current("transcribe_aliyun_segments").clock();
  const auto since = clock.now_monotonic();
  std::optional<AsrOutcome> outcome = co_await await_settled_outcome(stream, kFinalBudget, &log_partial_result);
  // No outcome means the budget ran out. The close result is dropped so that the caller sees the
  // time-out rather than a secondary error.
  if (!outcome) {
    (void)co_await stream.close();
    co_return fail("云端转写超时");
  }
  if (auto* final_text = std::get_if<AsrFinal>(&*outcome)) {
    log::info(kLogTarget, "[CloudASR] Aliyun realtime segment {}/{} completed in {:.2f}s: {} chars", index, count,
              seconds_since(clock, since), core::count_chars(final_text->text));
    // A failed close replaces the outcome here and in the service-failure branch below, so the
    // text is returned only once the session has closed without error.
    if (auto closed = co_await stream.close(); !closed) co_return fail(closed.error());
    co_return std::move(final_text->text);
  }
  if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) {
    if (auto closed = co_await stream.close(); !closed) co_return fail(closed.error());
    co_return fail("云端转写错误: " + core::trimmed(refused->message));
  }
  (void)co_await stream.close();
  // This relies on await_settled_outcome never handing back an interim result: std::get throws
  // when the variant holds anything but AsrError.
  co_return fail("云端转写失败: " + core::trimmed(std::get<AsrError>(*outcome).message));
}

// Makes one attempt at one segment. Each call opens its own session, so a retry starts from the
// segment's first sample with nothing left over from the attempt before. `index` counts from 1 and
// serves only the log lines.
asio::awaitable<Result<std::string>> replay_segment(const AliyunRecognition& recognition,
                                                    std::span<const std::int16_t> segment, bool vad, double speed,
                                                    std::size_t index, std::size_t count) {
  Result<std::unique_ptr<AsrStream>> opened;
  if (recognition.open_session) {
    opened = co_await recognition.open_session(vad);
  } else {
    opened = co_await open_session(recognition, vad);
  }
  if (!opened) co_return fail(opened.error());
  // `opened` keeps ownership in the coroutine frame, so this reference holds through the final
  // wait.
  AsrStream& stream = **opened;
  const std::size_t chunk = is_fun_asr_realtime_model(recognition.model) ? kFunAsrChunk : kQwenChunk;
  // The chunk count rounds up: 16,100 samples in chunks of 1,600 are 10 full chunks and one of
  // 100, logged as 11.
  log::info(kLogTarget, "[CloudASR] Sending Aliyun realtime segment {}/{}: {} samples ({:.2f}s), {} chunks, "
            "replay_speed={:.1f}x", index, count, segment.size(), static_cast<double>(segment.size()) / 16000.0,
            (segment.size() + chunk - 1) / chunk, speed);
  const core::Clock& clock = core::runtime::Runtime::require_current("transcribe_aliyun_segments").clock();
  const auto started = clock.now_monotonic();
  for (std::size_t at = 0; at < segment.size(); at += chunk) {
    // The last piece may be shorter than a chunk, and its pause is computed from its own size.
    const auto piece = segment.subspan(at, std::min(chunk, segment.size() - at));
    if (auto sent = co_await stream.send_audio(piece); !sent) co_return fail(sent.error());
    co_await core::runtime::sleep(aliyun_segment_send_pace(piece.size(), speed, kReplayBytesPerSecond));
  }
  log::debug(kLogTarget, "[CloudASR] Aliyun realtime segment {}/{} audio sent in {:.2f}s", index, count,
             seconds_since(clock, started));
  // This pause comes on top of the one that already followed the last piece.
  co_await core::runtime::sleep(kPauseAfterLastChunk);
  if (auto finished = co_await stream.finish_audio(); !finished) co_return fail(finished.error());
  log::info(kLogTarget, "[CloudASR] Aliyun realtime segment {}/{} sent, waiting for final result", index, count);
  co_return co_await await_final_text(stream, index, count);
}

asio::awaitable<Result<std::string>> transcribe_flash(const AliyunRecognition& recognition,
                                                      std::span<const std::int16_t> samples) {
  // Must look at the 48 kHz input: near_silent's one-second minimum is counted at that rate.
  const bool silent = near_silent(samples);
  log::info(kLogTarget, "[CloudASR] Resampling from {}Hz to 16000Hz", 48000);
  const std::vector<std::int16_t> samples_16k = audio::resample_linear_i16(samples, 48000, 16000);
  // The test is strict, so 4,800,000 samples, exactly 300 seconds, still go out; a longer
  // recording fails before any request is made.
  if (static_cast<double>(samples_16k.size()) / 16000.0 > kFlashMaxSeconds) {
    co_return fail("阿里云 Fun-ASR Flash 同步转写最长支持 5 分钟音频，请缩短录音或切换实时模型");
  }
  auto text = co_await transcribe_fun_asr_flash(recognition.rest, recognition.api_key, recognition.model,
                                                audio::write_wav_i16(samples_16k, 16000), recognition.hotwords);
  if (!text) co_return fail(text.error());
  co_return drop_near_silent_aliyun_result("aliyun_qwen", std::move(*text), silent);
}

}  // namespace

// Segments run one after another, so the texts join in recording order, with no separator added. A
// retry repeats only the current segment and keeps the text gathered so far; a final failure
// discards that text.
asio::awaitable<Result<std::string>> transcribe_aliyun_segments(const AliyunRecognition& recognition,
                                                                std::span<const std::int16_t> samples_16k,
                                                                std::vector<Segment> segments, bool vad) {
  std::string joined;
  const std::size_t count = segments.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto [start, end] = segments[i];
    // Each pair is a start and an exclusive end in 16 kHz samples. It must satisfy start <= end <=
    // samples_16k.size(), because subspan does not check its range.
    const auto segment = samples_16k.subspan(start, end - start);
    // The loop has no bound of its own; it ends by success or by the test on the failure path,
    // which keeps `attempt` inside the speed table.
    for (std::size_t attempt = 0;; ++attempt) {
      const double speed = kAliyunReplaySpeeds[attempt];
      auto text = co_await replay_segment(recognition, segment, vad, speed, i + 1, count);
      if (text) {
        joined += *text;
        break;
      }
      // Errors other than the traffic limit are not retried here. With four speeds, attempt 3 is
      // the last, since 3 + 1 equals the table size; this also keeps the index attempt + 1 in the
      // warning valid.
      if (!is_aliyun_traffic_limit_error(text.error()) || attempt + 1 == std::size(kAliyunReplaySpeeds)) {
        co_return fail(text.error());
      }
      log::warn(kLogTarget, "[CloudASR] Aliyun realtime segment {}/{} hit rate limit at {:.1f}x, retrying at {:.1f}x",
                i + 1, count, speed, kAliyunReplaySpeeds[attempt + 1]);
    }
  }
  co_return joined;
}

asio::awaitable<Result<std::string>> transcribe_batch_aliyun(AliyunRecognition recognition,
                                                             std::span<const std::int16_t> samples,
                                                             bool vad_requested) {
  log::info(kLogTarget, "[CloudASR] Starting Aliyun ASR transcription, model={}, mode={}", recognition.model,
            mode_label(vad_requested));
  // Flash models leave here, so neither the segment plan nor `vad_requested` affects them beyond
  // the log line above.
  if (is_flash_model(recognition.model)) co_return co_await transcribe_flash(recognition, samples);

  log::info(kLogTarget, "[CloudASR] Resampling from {}Hz to 16000Hz", 48000);
  const std::vector<std::int16_t> samples_16k = audio::resample_linear_i16(samples, 48000, 16000);
  // Fun-ASR realtime models run in manual mode even when turn detection was requested, which also
  // rules out the fallback below for them.
  const bool vad = vad_requested && !is_fun_asr_realtime_model(recognition.model);
  auto segments = plan_aliyun_realtime_segments(samples_16k.size(), vad);
  log::info(kLogTarget, "[CloudASR] Sending {} samples ({:.2f}s audio) as {} Aliyun realtime session(s), mode={}",
            samples_16k.size(), static_cast<double>(samples_16k.size()) / 16000.0, segments.size(), mode_label(vad));
  auto text = co_await transcribe_aliyun_segments(recognition, samples_16k, std::move(segments), vad);
  const bool silent = near_silent(samples);
  // Any failure in VAD mode leads here, a time-out or an exhausted traffic-limit retry included.
  // The second pass covers the whole recording again, starting at the fastest speed.
  if (!text && vad) {
    log::warn(kLogTarget, "[CloudASR] Aliyun VAD session failed, falling back to manual segmented retry: {}",
              text.error());
    // Planned anew because the segment boundaries depend on the mode.
    auto manual = plan_aliyun_realtime_segments(samples_16k.size(), false);
    text = co_await transcribe_aliyun_segments(recognition, samples_16k, std::move(manual), false);
  }
  if (!text) co_return fail(text.error());
  co_return drop_near_silent_aliyun_result("aliyun_qwen", std::move(*text), silent);
}

// Section and request are taken by value, so they live in the coroutine frame across its
// suspensions.
asio::awaitable<Result<CloudTranscript>> transcribe_batch_aliyun_request(
    config::AliyunAsrConfig section, BatchTranscription request) {
  // An absent key is passed on as an empty string; `rest`, `network` and `open_session` keep their
  // defaults, so the model selects the client.
  AliyunRecognition recognition{.language = request.language,
                                .api_key = section.api_key.value_or(""),
                                .model = section.model,
                                .endpoint = section.endpoint};
  for (const config::DictionaryEntry& entry : request.dictionary) recognition.hotwords.push_back(entry.term);
  // Brought to 48 kHz because transcribe_batch_aliyun assumes that rate. The vector stays in this
  // frame while the callee reads it through a span.
  std::vector<std::int16_t> samples_48k = audio::resample_linear_i16(request.samples, request.sample_rate, 48000);
  auto text = co_await transcribe_batch_aliyun(std::move(recognition), samples_48k, true);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
