/*
 * Carries one recording from captured chunks to a final cloud transcript.
 * run_streaming_asr_session opens a stream, through the context's connector or the provider
 * registry, and hands it to a Session. The session streams until the stop, flushes the remainder
 * and waits for the final text, each stage starting only if the one before succeeded. A failed
 * stage ends in close_and_fail, which returns the collected audio along with the message. The
 * stages run in sequence in one coroutine and share the session's buffers without a lock; only the
 * snapshot shared with other code is accessed through one.
 */
#include "recording/streaming/streaming_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "asr/cloud/aliyun/aliyun_segments.h"
#include "asr/cloud/session/stream_reader.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/pcm/resample.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/voice_input_latency.h"

namespace orvane::recording {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;
using Instant = std::chrono::steady_clock::time_point;

constexpr std::string_view kLog = "[CloudASR-Streaming]";
// Longest wait for a stop signal before the audio channel is polled again.
constexpr auto kTick = 10ms;
constexpr auto kPacing = 50ms;
// Kept short because reading results and sending audio take turns in the same coroutine.
constexpr auto kReaderSlice = 1ms;
constexpr auto kSendLimit = 15s;
constexpr auto kFinalWaitSeconds = 30;
constexpr std::size_t kUnitSamples = 9600;        // 200 ms at 48 kHz
constexpr std::size_t kFunAsrUnitSamples = 4800;  // 100 ms
// Shorter recordings are never judged near silent, however low their peak.
constexpr std::size_t kNearSilentFrom = 48000;    // one second
constexpr std::uint32_t kNearSilentBelow = 10;


std::uint32_t peak_magnitude(const Samples& samples) {
  std::uint32_t peak = 0;
  // Widening to int first matters for -32768, whose magnitude 32768 does not fit in 16 bits.
  for (std::int16_t s : samples) peak = std::max(peak, static_cast<std::uint32_t>(std::abs(static_cast<int>(s))));
  return peak;
}

// The state of one session between the open stream and its end.
class Session {
 public:
  // Members initialize in declaration order: unit_ reads keepalive_ and last_send_ reads clock_,
  // so those two must stay declared earlier. The input and context are held by reference and must
  // outlive the session.
  Session(StreamingAsrInput& input, StreamingSessionContext& context, std::unique_ptr<asr::AsrStream> stream)
      : input_(input),
        context_(context),
        stream_(std::move(stream)),
        clock_(core::runtime::Runtime::require_current("run_streaming_asr_session").clock()),
        keepalive_(asr::stream_keepalive(input.config)),
        unit_(keepalive_ == asr::cloud::KeepaliveKind::AliyunFunAsr ? kFunAsrUnitSamples : kUnitSamples),
        last_send_(clock_.now_monotonic()) {}

  asio::awaitable<StreamingAsrOutcome> run() {
    if (auto streamed = co_await stream_until_stopped(); !streamed) co_return co_await close_and_fail(streamed.error());
    if (auto flushed = co_await flush(); !flushed) co_return co_await close_and_fail(flushed.error());
    co_return co_await wait_for_final_text();
  }

 private:
  asio::awaitable<Result<void>> stream_until_stopped() {
    for (;;) {
      if (!stopped_) {
        auto signal = co_await core::runtime::detail::race(core::runtime::recv_async(input_.stop),
                                                           core::runtime::sleep(kTick));
        // A value means the stop channel answered before the tick ran out. Continuing leads to one
        // more round with stopped_ set, which waits a tick and drains the channel a last time, so
        // chunks queued around the stop are still sent.
        if (signal) {
          take_stop_signal(std::move(*signal));
          continue;
        }
      } else {
        co_await core::runtime::sleep(kTick);
      }
      if (auto drained = co_await drain_channel(); !drained) co_return drained;
      // The first full drain has sent the backlog from the connection phase, and pacing applies
      // from here on. If the stop arrives before that drain, the backlog still goes out without
      // pauses.
      catching_up_ = false;
      // Gives keepalive providers a short read in every round before the stop, even when too
      // little audio has arrived to fill a unit.
      if (keepalive_ && !stopped_) {
        if (auto failed = co_await read_results(kReaderSlice)) co_return fail(*failed);
      }
      if (stopped_) co_return Result<void>{};
    }
  }

  void take_stop_signal(std::expected<StreamStopSignal, core::runtime::RecvError> signal) {
    // A closed channel also counts as a stop; the trigger source then stays empty and the latency
    // null.
    if (signal) {
      trigger_source_ = std::move(signal->reason);
      latency_ = std::move(signal->latency);
      record_voice_input_latency_mark(latency_, "stream_stop_signal_received", clock_.now_monotonic());
    }
    log::debug(kLogTarget, "{} Stop signal received with trigger_source '{}', processing remaining audio", kLog,
               trigger_source_);
    stopped_ = true;
  }

  asio::awaitable<Result<void>> drain_channel() {
    while (auto chunk = input_.chunks.try_recv()) {
      audio_.insert(audio_.end(), chunk->begin(), chunk->end());
      // Appended before any sending, so the snapshot holds this chunk even if the send below
      // fails.
      if (context_.snapshot) {
        context_.snapshot->with([&](Samples& snapshot) { snapshot.insert(snapshot.end(), chunk->begin(), chunk->end()); });
      }
      pending_.insert(pending_.end(), chunk->begin(), chunk->end());
      // Chunks need not match the unit size. With 9600-sample units, a chunk of 4800 waits in the
      // buffer and a second one completes a unit.
      while (pending_.size() - pending_start_ >= unit_) {
        if (!catching_up_) {
          // If 20 ms have passed since the last send, the remaining 30 ms are spent here, on
          // reading results for keepalive providers and on sleeping for the others.
          const auto since = clock_.now_monotonic() - last_send_;
          if (since < kPacing) {
            if (keepalive_) {
              if (auto failed = co_await read_results(kPacing - since)) co_return fail(*failed);
            } else {
              co_await core::runtime::sleep(kPacing - since);
            }
          }
        }
        if (auto sent = co_await send_unit(pending_start_, unit_); !sent) co_return sent;
        pending_start_ += unit_;
        if (keepalive_) {
          if (auto failed = co_await read_results(kReaderSlice)) co_return fail(*failed);
        }
      }
      // Keeps the pending buffer from growing with the recording.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_start_));
      // Must go with the erase above. After one 9600 unit out of 12000 samples, the remaining 2400
      // begin at index 0, and a stale offset would skip them.
      pending_start_ = 0;
    }
    co_return Result<void>{};
  }

  // Returns an error message, or nothing when the slice went well. Call it only when keepalive_
  // has a value, since it is dereferenced unchecked.
  asio::awaitable<std::optional<std::string>> read_results(std::chrono::nanoseconds budget) {
    co_return co_await asr::cloud::stream_reader_loop(budget, *stream_, latest_text_, *keepalive_);
  }

  // One send_audio of the 48 kHz samples [from, from + count) at 16 kHz, within 15 s.
  asio::awaitable<Result<void>> send_unit(std::size_t from, std::size_t count) {
    // Resampling is 3 to 1, so a 9600-sample unit leaves as about 3200 samples.
    const Samples unit = audio::resample_linear_i16(std::span(pending_).subspan(from, count), 48000, 16000);
    auto sent = co_await core::runtime::timeout(kSendLimit, stream_->send_audio(unit));
    // The outer result tells whether the time limit was hit, the inner one whether the send itself
    // failed.
    if (!sent) co_return fail("发送音频超时，请检查网络连接");
    if (!*sent) co_return fail("发送音频失败: " + sent->error());
    samples_sent_ += unit.size();
    // Taken after the send completes, so the pacing gap runs from the end of one send to the start
    // of the next.
    last_send_ = clock_.now_monotonic();
    co_return Result<void>{};
  }

  asio::awaitable<Result<void>> flush() {
    // Draining leaves less than one unit, which goes out here as a shorter one; an empty remainder
    // is not sent.
    if (pending_.size() > pending_start_) {
      if (auto sent = co_await send_unit(pending_start_, pending_.size() - pending_start_); !sent) co_return sent;
    }
    log::debug(kLogTarget, "{} Sent total {} samples ({:.2f}s) to cloud ASR", kLog, samples_sent_,
               static_cast<double>(samples_sent_) / 16000.0);
    // Needed even when nothing remained to send, because it tells the service that the audio is
    // complete.
    auto finished = co_await core::runtime::timeout(kSendLimit, stream_->finish_audio());
    if (!finished) co_return fail("音频刷新超时，请检查网络连接");
    if (!*finished) co_return fail("音频刷新失败: " + finished->error());
    log::debug(kLogTarget, "{} Audio flush sent, waiting for transcription result...", kLog);
    record_voice_input_latency_mark(latency_, "asr_audio_flush_sent", clock_.now_monotonic());
    co_return Result<void>{};
  }

  asio::awaitable<StreamingAsrOutcome> wait_for_final_text() {
    const Instant waiting_since = clock_.now_monotonic();
    record_voice_input_latency_mark(latency_, "asr_final_wait_started", waiting_since);
    std::string text;
    for (;;) {
      // Truncated to whole seconds: after 12.7 s, 12 count as spent and 18 remain, so the wait can
      // last almost 31 s. The start is fixed before the loop, so interim results do not extend the
      // limit.
      const auto spent = std::chrono::duration_cast<std::chrono::seconds>(clock_.now_monotonic() - waiting_since);
      const auto remaining = std::chrono::seconds(kFinalWaitSeconds) - spent;
      if (remaining <= 0s) co_return co_await close_and_fail("云端转写超时");
      auto outcome = co_await core::runtime::timeout(remaining, stream_->receive_final_text());
      if (!outcome) co_return co_await close_and_fail("云端转写超时");
      if (std::holds_alternative<asr::AsrInterim>(*outcome)) continue;
      if (auto* refused = std::get_if<asr::AsrServiceFailure>(&*outcome)) {
        co_return co_await close_and_fail("云端转写错误: " + std::string(core::trim_white_space(refused->message)));
      }
      if (auto* error = std::get_if<asr::AsrError>(&*outcome)) {
        co_return co_await close_and_fail("云端转写失败: " + std::string(core::trim_white_space(error->message)));
      }
      // With interim results, service failures and errors handled above, the final text is the
      // remaining case; std::get would throw on any other alternative.
      text = std::move(std::get<asr::AsrFinal>(*outcome).text);
      break;
    }
    record_voice_input_latency_mark(latency_, "asr_final_received", clock_.now_monotonic());
    StreamingAsrResult result;
    // Timing, correction and session id are collected before the stream is closed.
    result.model_ms = stream_->take_model_ms();
    result.correction = stream_->take_correction();
    if (auto id = stream_->session_id()) result.session_id = std::string(*id);
    log::info(kLogTarget, "{} Transcription completed in {:.2f}s: {} chars, trigger_source: {}", kLog,
              std::chrono::duration<double>(clock_.now_monotonic() - waiting_since).count(), core::count_chars(text),
              trigger_source_);
    const Instant closing = clock_.now_monotonic();
    (void)co_await stream_->close();
    record_voice_input_latency_phase(latency_, "asr_stream_closed", closing);

    // Must run before audio_ is moved into the result. A full second with a peak of 9 is near
    // silent; a single sample of magnitude 10 makes it not so.
    const bool near_silent = audio_.size() >= kNearSilentFrom && peak_magnitude(audio_) < kNearSilentBelow;
    result.text = asr::cloud::drop_near_silent_aliyun_result(input_.config.provider_id, std::move(text), near_silent);
    result.trigger_source = std::move(trigger_source_);
    result.audio = std::move(audio_);
    result.latency = std::move(latency_);
    result.final_wait_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now_monotonic() - waiting_since).count());
    co_return result;
  }

  // The result of closing is ignored so that the original message reaches the user. The audio is
  // moved out, so the session must not be used afterwards.
  asio::awaitable<StreamingAsrOutcome> close_and_fail(std::string message) {
    (void)co_await stream_->close();
    co_return std::unexpected(StreamingAsrFailure{std::move(message), std::move(audio_)});
  }

  StreamingAsrInput& input_;
  StreamingSessionContext& context_;
  std::unique_ptr<asr::AsrStream> stream_;
  const core::Clock& clock_;
  const std::optional<asr::cloud::KeepaliveKind> keepalive_;
  const std::size_t unit_;  // 48 kHz samples per send

  Samples audio_;    // the whole recording so far
  Samples pending_;  // not yet sent from `pending_start_` on
  std::size_t pending_start_ = 0;
  std::uint64_t samples_sent_ = 0;  // at 16 kHz
  Instant last_send_;
  // Starts true so that audio queued while connecting is sent back to back.
  bool catching_up_ = true;
  bool stopped_ = false;
  std::string trigger_source_;
  std::shared_ptr<VoiceInputLatency> latency_;
  std::string latest_text_;
};

}  // namespace

asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_provider_stream(const StreamingAsrConfig& config,
                                                                              core::EventBus* events) {
  const std::string& id = config.provider_id;
  const asr::SpeechProvider* provider = asr::find_speech_provider(id);
  // A known provider is still refused if it is not a cloud one or has no streaming client.
  if (!provider || provider->location != asr::SpeechLocation::cloud || !provider->open_stream) {
    co_return fail(fmt::format("Unsupported cloud ASR provider: {}", id));
  }
  asr::StreamOpening opening = config;
  // The login check comes before the settings check, so a signed-out user is asked to log in
  // first. The event is emitted only when a bus was given.
  if (provider->needs_login && !opening.auth_token) {
    if (events) (void)core::emit_event_unit(*events, "auth-expired");
    co_return fail("需要登录");
  }
  if (auto missing = asr::missing_speech_settings(*provider, *opening.asr)) co_return fail(*missing);
  co_return co_await provider->open_stream(std::move(opening));
}

asio::awaitable<StreamingAsrOutcome> run_streaming_asr_session(StreamingAsrInput input,
                                                               StreamingSessionContext context) {
  log::info(kLogTarget, "{} Starting real-time streaming ASR (provider: {})...", kLog, input.config.provider_id);
  // A placeholder that both branches overwrite. A connector from the context replaces the registry
  // path together with its login and settings checks.
  Result<std::unique_ptr<asr::AsrStream>> opened = fail("");
  if (context.connect) {
    opened = co_await context.connect(input.config);
  } else {
    opened = co_await open_provider_stream(input.config, context.events);
  }
  if (!opened) {
    // No session exists yet to have read the channel, so the queued chunks are joined here and
    // returned with the failure.
    co_return std::unexpected(StreamingAsrFailure{opened.error(), asr::cloud::concat_pcm_chunks(input.chunks)});
  }
  log::debug(kLogTarget, "{} WebSocket connected, starting audio processing loop", kLog);
  // The session refers to this coroutine's parameters, which stay alive in its frame until run()
  // has finished.
  Session session(input, context, std::move(*opened));
  co_return co_await session.run();
}

}  // namespace orvane::recording
