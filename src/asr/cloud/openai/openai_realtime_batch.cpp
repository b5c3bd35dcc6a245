/*
 * Recognises a recording by replaying it through a live session: key check, connect, paced feed,
 * commit, then the wait for the final text. The first step that fails ends the run with its own
 * message. The paced feed stands on its own, and the provider's speed test passes it on by address
 * as well.
 */
#include "asr/cloud/openai/openai_realtime_batch.h"

#include "asr/cloud/log_target.h"
#include "asr/cloud/session/paced_replay.h"
#include "asr/cloud/session/stream_reader.h"
#include "asr/speech_providers.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;

// The bare {} in `failed` passes a message on unchanged, while service_error puts a prefix before
// it.
const FinalWaitTexts kOpenAiRealtimeFinalWait{
    .timed_out = "OpenAI Realtime ASR timed out", .service_error = "OpenAI Realtime ASR error: {}", .failed = "{}"};

}  // namespace

asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_openai(OpenAiRealtimeAsrClient& session,
                                                                        std::span<const std::int16_t> samples,
                                                                        std::uint32_t sample_rate) {
  std::string latest_text;  // interim texts of the feed are not kept
  // The lambda holds session and latest_text by reference. Both stay valid because this coroutine
  // awaits the replay to its end instead of handing its awaitable back.
  const PacedReader read = [&session, &latest_text](std::chrono::nanoseconds budget) {
    return stream_reader_loop(budget, session, latest_text, KeepaliveKind::OpenAiRealtime);
  };
  co_return co_await send_audio_realtime_pace(session, samples, sample_rate, read);
}

asio::awaitable<Result<CloudTranscript>> transcribe_batch_openai_realtime(
    config::OpenAiRealtimeAsrConfig section, BatchTranscription request) {
  log::debug(kLogTarget, "[OpenAIRealtimeASR] Starting ASR transcription");
  // Has to come before the key is dereferenced and trimmed below.
  if (!non_blank(section.api_key)) co_return fail("Please configure OpenAI API Key");
  OpenAiRealtimeConnect connect{.language = request.language,
                                .api_key = std::string(core::trim_white_space(*section.api_key)),
                                .endpoint = section.endpoint.value_or(""),
                                .model = section.model};
  auto session = co_await openai_realtime_asr_connect(std::move(connect));
  if (!session) co_return fail(session.error());
  auto sent = co_await send_audio_realtime_pace_openai(**session, request.samples, request.sample_rate);
  if (!sent) co_return fail(sent.error());
  log::debug(kLogTarget, "[OpenAIRealtimeASR] Sent recorded audio in realtime pace: {} samples at 16kHz", *sent);
  // The commit marks the end of the audio, so it may go out only after the whole feed.
  if (auto finished = co_await (*session)->finish_audio(); !finished) co_return fail(finished.error());
  auto text = co_await wait_for_final_text(**session, kOpenAiRealtimeFinalWait);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
