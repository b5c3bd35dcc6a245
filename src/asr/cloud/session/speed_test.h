#pragma once
// The steps a cloud service's speed test is made of (the model page's
// test_asr_performance): each service's entry names its test
// (`SpeechProvider::speed_test`, in its family's file), built from a batch
// transcription or a streaming session fed with the built-in clip and the
// service's own wordings. performance_test.cpp runs the entry's test and turns
// its outcome into the answer.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asr/cloud/speech_hints.h"
#include "asr/cloud/session/performance_test.h"
#include "asr/speech_providers.h"
#include "config/app_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

using SpeedTestInstant = std::chrono::steady_clock::time_point;

// The built-in clip, mono at its own rate.
struct SpeedTestClip {
  std::vector<std::int16_t> samples{};
  std::uint32_t rate = 0;  // Hz
  std::uint64_t duration_ms = 0;
  double duration_secs = 0;
};

// What one service's test reads; it lives until the test's outcome.
struct SpeedTestRun {
  const config::AppConfig& config;
  const PerformanceTestEnv& env;
  const SpeedTestClip& clip;
  SpeedTestInstant started;  // before the service's own checks: a batch service's clock
};

// A failure either stands as its message or goes out inside "测试失败：{}"
// after a warning (`wrapped`).
struct SpeedTestFailure {
  std::string message;
  bool wrapped = false;
};

struct SpeedTestMeasure {
  std::string text;
  std::optional<std::chrono::nanoseconds> branch_time{};  // none: the overall clock counts
};

struct SpeedTestOutcome : std::expected<SpeedTestMeasure, SpeedTestFailure> {
  using std::expected<SpeedTestMeasure, SpeedTestFailure>::expected;
};

inline std::unexpected<SpeedTestFailure> fails_as_is(std::string message) {
  return std::unexpected(SpeedTestFailure{std::move(message), false});
}
inline std::unexpected<SpeedTestFailure> fails_wrapped(std::string message) {
  return std::unexpected(SpeedTestFailure{std::move(message), true});
}

// `pattern` with its "{}" filled by `detail`.
std::string fill_message(std::string_view pattern, std::string_view detail);
// Set and not blank: the trimmed text.
std::optional<std::string> trimmed_setting(const std::optional<std::string>& value);
// The steady clock of the runtime the test runs on.
SpeedTestInstant speed_test_now();
// How long a result wait may take: twice the clip's whole seconds, at least 30.
std::uint64_t speed_test_timeout_secs(double duration_secs);

// A batch service's failure wording and whether it is wrapped.
struct BatchTexts {
  std::string_view failed;
  bool wrapped;
};

// The batch's text as the measure, clocked from `run.started`; a failure
// in the service's wording, its text humanised.
SpeedTestOutcome batch_outcome(Result<std::string> text, const BatchTexts& texts, const SpeedTestRun& run);
// The clip through the entry's batch transcriber, as dictation hands it over.
boost::asio::awaitable<SpeedTestOutcome> speed_test_batch(const SpeedTestRun& run, BatchTranscriber transcriber,
                                                          const BatchTexts& texts);

// The wordings of one streaming service's result wait ("{}" takes the detail).
struct StreamTexts {
  std::string_view service_error;
  std::string_view failed;
  std::string_view timed_out;
};

// One streaming service's words at each step of the test.
struct StreamingService {
  std::string_view missing_key;  // without an API key (the member service takes none)
  std::string_view connect_failed;
  std::string_view finish_failed;  // empty: the sender ends the audio itself
  std::string_view sent;           // the log line, "{}" takes the 16 kHz sample count
  StreamTexts wait;
};

// Waits for the final text of a stream whose audio has ended; the branch
// clock runs from `audio_sent` until the outcome, before the caller closes.
boost::asio::awaitable<SpeedTestOutcome> await_stream_text(AsrStream& stream, const StreamTexts& texts,
                                                           const SpeedTestClip& clip, SpeedTestInstant audio_sent);

void log_clip_sent(std::string_view line, std::uint64_t samples_16k);

template <class Client>
boost::asio::awaitable<void> close_speed_test_session(std::unique_ptr<Client> client) {
  (void)co_await client->close();
}

// A streaming test on an opened (or failed) session: the clip through the
// service's sender, the end of the audio, then the result wait, clocked from
// the moment the audio was sent. A failed send or finish drops the session
// without a close.
template <class Client, class Sender>
boost::asio::awaitable<SpeedTestOutcome> stream_clip(
    Result<std::unique_ptr<Client>> connection, Sender send, const StreamingService& service, const SpeedTestClip& clip,
    boost::asio::awaitable<void> (*close)(std::unique_ptr<Client>) = &close_speed_test_session<Client>) {
  if (!connection) co_return fails_as_is(fill_message(service.connect_failed, humanize_cloud_asr_error(connection.error())));
  Client& client = **connection;
  auto sent = co_await send(client, clip.samples, clip.rate);
  if (!sent) co_return fails_as_is(sent.error());
  log_clip_sent(service.sent, *sent);
  const SpeedTestInstant audio_sent = speed_test_now();
  if (!service.finish_failed.empty()) {
    if (auto finished = co_await client.finish_audio(); !finished) {
      co_return fails_as_is(fill_message(service.finish_failed, humanize_cloud_asr_error(finished.error())));
    }
  }
  SpeedTestOutcome outcome = co_await await_stream_text(client, service.wait, clip, audio_sent);
  co_await close(std::move(*connection));
  co_return outcome;
}

// The services reached with an API key: without one (blank counts as none)
// nothing is sent; with it, trimmed, the session is opened and the clip streamed.
template <class Connect, class Opener, class Sender>
boost::asio::awaitable<SpeedTestOutcome> stream_with_key(const std::optional<std::string>& api_key, Connect connect,
                                                         Opener open, Sender send, const StreamingService& service,
                                                         const SpeedTestClip& clip) {
  auto key = trimmed_setting(api_key);
  if (!key) co_return fails_as_is(std::string(service.missing_key));
  connect.api_key = std::move(*key);
  auto client = co_await open(std::move(connect));
  co_return co_await stream_clip(std::move(client), send, service, clip);
}

}  // namespace orvane::asr::cloud
