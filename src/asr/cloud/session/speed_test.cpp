/*
 * Holds the shared steps of the cloud speed tests: the wording of messages, the clock and time
 * limit, one path for batch transcription and the result wait for streams. A success carries its
 * own elapsed time, counted from `run.started` for a batch and from the end of sending for a
 * stream. Failures are worded through the service's templates, which also decide for a batch
 * whether the message is wrapped.
 */
#include "asr/cloud/session/speed_test.h"

#include <fmt/format.h>

#include <algorithm>

#include "asr/cloud/log_target.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

using namespace std::chrono_literals;

// The pattern is known only at run time, so a malformed one throws instead of failing the build.
// One without "{}" comes back unchanged, since fmt ignores a spare argument.
std::string fill_message(std::string_view pattern, std::string_view detail) {
  return fmt::format(fmt::runtime(pattern), detail);
}

std::optional<std::string> trimmed_setting(const std::optional<std::string>& value) {
  if (!non_blank(value)) return std::nullopt;
  return std::string(core::trim_white_space(*value));
}

// Instants are subtracted from each other, so both ends of a measure have to come from this clock.
SpeedTestInstant speed_test_now() {
  return core::runtime::Runtime::require_current("test_asr_performance").clock().now_monotonic();
}

// The fraction is cut before doubling: 20.9 s allows 40 s, while 12 s would give 24 and is raised
// to 30.
std::uint64_t speed_test_timeout_secs(double duration_secs) {
  return std::max<std::uint64_t>(30, 2 * static_cast<std::uint64_t>(duration_secs));
}

SpeedTestOutcome batch_outcome(Result<std::string> text, const BatchTexts& texts, const SpeedTestRun& run) {
  // Read first, so that wording a failure is not counted.
  const auto branch_time = speed_test_now() - run.started;
  if (!text) {
    std::string message = fill_message(texts.failed, humanize_cloud_asr_error(text.error()));
    if (texts.wrapped) return fails_wrapped(std::move(message));
    return fails_as_is(std::move(message));
  }
  return SpeedTestMeasure{std::move(*text), branch_time};
}

boost::asio::awaitable<SpeedTestOutcome> speed_test_batch(const SpeedTestRun& run, BatchTranscriber transcriber,
                                                          const BatchTexts& texts) {
  BatchTranscription request{.provider_id = config::asr_provider_id(run.config),
                             .language = run.config.language,
                             .samples = run.clip.samples,
                             .sample_rate = run.clip.rate,
                             .dictionary = run.env.dictionary};
  // `config.asr` has to be set by the time a batch test runs.
  auto transcript = co_await transcriber(*run.config.asr, std::move(request));
  Result<std::string> text = transcript ? Result<std::string>(std::move(transcript->text)) : fail(transcript.error());
  co_return batch_outcome(std::move(text), texts, run);
}

boost::asio::awaitable<SpeedTestOutcome> await_stream_text(AsrStream& stream, const StreamTexts& texts,
                                                           const SpeedTestClip& clip, SpeedTestInstant audio_sent) {
  const std::uint64_t timeout_secs = speed_test_timeout_secs(clip.duration_secs);
  // One deadline covers the whole wait, so interim texts do not extend it: with a limit of 30 s,
  // an interim after 12 s leaves 18 s for the rest.
  const SpeedTestInstant deadline = speed_test_now() + std::chrono::seconds(timeout_secs);
  for (;;) {
    const auto left = deadline - speed_test_now();
    // Stays empty both when the read times out and when no time was left to start one; either is
    // reported as a timeout.
    std::optional<AsrOutcome> outcome;
    if (left > 0ns) {
      auto waited = co_await core::runtime::timeout(left, stream.receive_final_text());
      if (waited) outcome = std::move(*waited);
    }
    const auto branch_time = speed_test_now() - audio_sent;
    if (!outcome) co_return fails_wrapped(fill_message(texts.timed_out, std::to_string(timeout_secs)));
    if (std::holds_alternative<AsrInterim>(*outcome)) continue;
    if (auto* final_text = std::get_if<AsrFinal>(&*outcome)) {
      co_return SpeedTestMeasure{std::move(final_text->text), branch_time};
    }
    if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) {
      co_return fails_wrapped(fill_message(texts.service_error, refused->message));
    }
    // AsrError is the one alternative left after the three checks above.
    co_return fails_wrapped(fill_message(texts.failed, std::get<AsrError>(*outcome).message));
  }
}

void log_clip_sent(std::string_view line, std::uint64_t samples_16k) {
  log::info(kLogTarget, fmt::runtime(line), samples_16k);
}

}  // namespace orvane::asr::cloud
