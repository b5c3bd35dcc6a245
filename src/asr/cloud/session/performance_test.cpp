/*
 * Measures how fast the selected speech service turns the built-in clip into text and answers with
 * one JSON object or a failure message. The clip is decoded and brought to a single channel first,
 * then handed to the provider's own speed test or, where there is none, to the on-device
 * recogniser. Either branch gives a SpeedTestOutcome: text with an optional time of its own, or a
 * failure that says how its message goes out. The clock starts once the clip is decoded, so
 * decoding is not part of the measure.
 */
#include "asr/cloud/session/performance_test.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "asr/cloud/log_target.h"
#include "asr/cloud/session/benchmark_clip.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/local_stream.h"
#include "asr/speech_providers.h"
#include "audio/pcm/wav.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::asr::cloud {

namespace {

Result<SpeedTestClip> read_clip() {
  auto wav = audio::read_wav_i16(benchmark_clip());
  if (!wav) return fail("Failed to parse benchmark audio: " + wav.error());
  const audio::WavFormat format = wav->wav_format;
  log::info(kLogTarget, "[Performance Test] Audio spec - Sample rate: {}Hz, Channels: {}, Bits: {}", format.sample_rate,
            format.channels, format.bits_per_sample);
  SpeedTestClip clip{.rate = format.sample_rate};
  const std::uint64_t count = wav->samples.size();
  // The sample count covers both channels of a stereo clip, hence the division by rate times
  // channels: 96000 values at 16000 Hz in stereo give 96000 * 1000 / 32000 = 3000 ms. It has to be
  // taken before the mixdown changes the number of samples.
  clip.duration_ms = count * 1000 / (static_cast<std::uint64_t>(format.sample_rate) * format.channels);
  clip.duration_secs = static_cast<double>(clip.duration_ms) / 1000.0;
  log::info(kLogTarget, "[Performance Test] Audio duration: {:.2f}s ({} samples)", clip.duration_secs, count);
  if (format.channels == 2) {
    for (std::size_t i = 0; i < count; i += 2) {
      // A last left sample without a partner is paired with silence. The sum is formed in 32 bits
      // because two 16-bit samples can exceed their type: 30000 and 20000 make 50000, and half of
      // that, 25000, fits again.
      const std::int32_t right = i + 1 < count ? wav->samples[i + 1] : 0;
      clip.samples.push_back(static_cast<std::int16_t>((wav->samples[i] + right) / 2));
    }
  } else {
    clip.samples = std::move(wav->samples);
  }
  log::info(kLogTarget, "[Performance Test] Final audio samples: {} ({}Hz)", clip.samples.size(), clip.rate);
  return clip;
}

// Quotes a set value inside Some(...), so that an empty string can be told from an unset one in
// the log.
std::string debug_optional(const std::optional<std::string>& value) {
  return value ? "Some(" + core::debug_quoted(*value) + ")" : "None";
}

// Leaves branch_time unset, so the caller's overall clock applies and counts loading the
// recogniser and closing the stream as well. Failures up to the send stand as their own message;
// those from the wait onwards are wrapped.
boost::asio::awaitable<SpeedTestOutcome> run_local(const config::AppConfig& config, const PerformanceTestEnv& env,
                                                   const SpeedTestClip& clip) {
  log::info(kLogTarget, "[Performance Test] Using local ONNX ASR");
  local::LocalAsrRequest request = local::new_local_asr_request(config.language, "sensevoice-small");
  log::debug(kLogTarget, "[Performance Test] Using model: {}, language: {}", debug_optional(request.model),
             debug_optional(request.language));
  // The cache pointer may be null, and it is dereferenced just below.
  if (!env.models) co_return fails_as_is("Failed to start ASR stream: 本地语音模型未加载");
  auto opened = co_await local::load_local_recognizer(*env.models, std::move(request));
  if (!opened) co_return fails_as_is("Failed to start ASR stream: " + opened.error());
  // Borrowed from `opened`, which has to stay alive until the stream is closed.
  AsrStream& stream = **opened;
  if (auto sent = co_await stream.send_audio(clip.samples); !sent) {
    co_return fails_as_is("Failed to send audio data: " + sent.error());
  }
  const std::uint64_t timeout_secs = speed_test_timeout_secs(clip.duration_secs);
  // Running out of time gives an empty result instead of an outcome. The stream is closed before
  // that is looked at, so a timed-out wait closes it too.
  auto waited = co_await core::runtime::timeout(std::chrono::seconds(timeout_secs), stream.receive_final_text());
  (void)co_await stream.close();
  if (!waited) co_return fails_wrapped(fmt::format("Transcription timed out after {}s", timeout_secs));
  AsrOutcome& outcome = *waited;
  // Only one outcome is read, so an interim text counts as the result just as a final one does.
  if (auto* interim = std::get_if<AsrInterim>(&outcome)) co_return SpeedTestMeasure{std::move(interim->text)};
  if (auto* final_text = std::get_if<AsrFinal>(&outcome)) co_return SpeedTestMeasure{std::move(final_text->text)};
  if (auto* refused = std::get_if<AsrServiceFailure>(&outcome)) co_return fails_wrapped("ASR error: " + refused->message);
  co_return fails_wrapped("Transcription failed: " + std::get<AsrError>(outcome).message);
}

}  // namespace

std::string write_asr_performance_result(const AsrPerformanceResult& result) {
  const nlohmann::ordered_json value = {{"success", result.success},
                                        {"transcription_text", result.transcription_text},
                                        {"audio_duration_secs", result.audio_duration_secs},
                                        {"transcription_time_secs", result.transcription_time_secs},
                                        {"speed_multiplier", result.speed_multiplier}};
  // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD there instead, so a
  // stray byte in the transcription does not cost the whole result. An indent of -1 keeps the JSON
  // on one line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Takes both arguments by value, so the coroutine owns them while it is suspended and the
// references handed to the branches stay valid.
boost::asio::awaitable<Result<std::string>> test_asr_performance(config::AppConfig config, PerformanceTestEnv env) {
  log::info(kLogTarget, "[Performance Test] Starting ASR performance test");
  auto clip = read_clip();
  if (!clip) co_return fail(clip.error());
  const SpeedTestInstant started = speed_test_now();
  // A cloud service's entry names its test; the device model and ids no
  // service answers to are measured on the device.
  const SpeechProvider* provider = find_speech_provider(config::asr_provider_id(config));
  SpeedTestOutcome branch;
  if (provider && provider->speed_test) {
    log::info(kLogTarget, "[Performance Test] Using cloud ASR ({})", config::asr_provider_id(config));
    const SpeedTestRun run{.config = config, .env = env, .clip = *clip, .started = started};
    branch = co_await provider->speed_test(run);
  } else {
    branch = co_await run_local(config, env, *clip);
  }
  // A time measured by the branch wins, as it can leave out work such as closing the session.
  // Without one, everything since `started` counts.
  const auto elapsed = branch && branch->branch_time ? *branch->branch_time : speed_test_now() - started;
  const auto elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // Processing time over clip length: 2000 ms for an 8000 ms clip gives 0.25, reported below as a
  // speed multiplier of 4. A measured time of 0 ms reports 0.0 to avoid dividing by zero.
  const double ratio = static_cast<double>(elapsed_ms) / static_cast<double>(clip->duration_ms);
  if (!branch) {
    if (!branch.error().wrapped) co_return fail(std::move(branch.error().message));
    log::warn(kLogTarget, "[Performance Test] Failed: {}", net::redact_provider_error(branch.error().message));
    co_return fail("测试失败：" + branch.error().message);
  }
  const double seconds = static_cast<double>(elapsed_ms) / 1000.0;
  log::info(kLogTarget, "[Performance Test] Success - Duration: {:.2f}s, Transcription time: {:.2f}s, RTF: {:.3f}",
            clip->duration_secs, seconds, ratio);
  co_return write_asr_performance_result({.transcription_text = std::move(branch->text),
                                          .audio_duration_secs = clip->duration_secs,
                                          .transcription_time_secs = seconds,
                                          .speed_multiplier = ratio > 0 ? 1.0 / ratio : 0.0});
}

}  // namespace orvane::asr::cloud
