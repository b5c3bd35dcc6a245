/*
 * Transcribes one finished recording in a single session. The credentials are resolved first, then
 * the hotwords and the 16 kHz samples are prepared, the client is connected, and the audio is
 * queued chunk by chunk and closed with a final frame. After that the loop reads outcomes until a
 * final text, a failure or the end of the time budget, and closes the client before returning.
 */
#include "asr/cloud/volcengine/volcengine_batch.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "asr/cloud/log_target.h"
#include "asr/cloud/volcengine/volcengine_client.h"
#include "audio/capture/hotwords.h"
#include "audio/pcm/resample.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr std::size_t kChunkSamples = 8000;  // 0.5 s at 16 kHz
constexpr auto kPauseBeforeLast = 10ms;


}  // namespace

std::chrono::seconds volcengine_result_budget(std::uint64_t samples_16k) {
  // 1.5 / 16000 equals 3 / 32000, which keeps the sum in integers; adding 31999 rounds up. 480000
  // samples (30 s) give 45 and one sample more gives 46. Up to 320000 samples (20 s) the floor of
  // 30 applies.
  const std::uint64_t scaled = (samples_16k * 3 + 31999) / 32000;  // ceil(samples / 16000 x 1.5)
  return std::chrono::seconds(std::max<std::uint64_t>(30, scaled));
}

asio::awaitable<Result<CloudTranscript>> transcribe_batch_volcengine(
    config::VolcengineAsrConfig section, BatchTranscription request) {
  log::debug(kLogTarget, "[VolcengineASR] Starting Volcengine BigModel ASR transcription with model: {}", section.model);
  auto auth = volcengine_asr_credentials_for(section);
  if (!auth) co_return fail(auth.error());

  std::vector<std::string> terms;
  for (const config::DictionaryEntry& entry : request.dictionary) terms.push_back(entry.term);
  std::optional<std::string> hotwords = audio::build_hotword_list(terms);
  if (!hotwords) {
    log::debug(kLogTarget, "[VolcengineASR] No hotwords (dictionary.md is empty or not found)");
  } else {
    log::debug(kLogTarget, "[VolcengineASR] Using {} hotwords for enhanced recognition", terms.size());
  }
  log::debug(kLogTarget, "[VolcengineASR] Resampling from {}Hz to 16000Hz", request.sample_rate);
  const std::vector<std::int16_t> samples = audio::resample_linear_i16(request.samples, request.sample_rate, 16000);

  // Every model but "bigmodel_nostream" counts as streaming, the same split the URL builder makes.
  // The flag also decides how the client joins texts, so the two must agree.
  VolcengineConnect connect{.hotwords = std::move(hotwords),
                            .auth = *auth,
                            .endpoint = volcengine_asr_ws_url(*auth, section),
                            .streaming = section.model != "bigmodel_nostream"};
  auto connected = co_await volcengine_asr_connect(std::move(connect));
  if (!connected) co_return fail(connected.error());
  // Borrowed from the pointer inside connected, which therefore has to stay alive and unmoved
  // until the end.
  VolcengineAsrClient& client = **connected;

  // Rounded up and used for the log: 20000 samples make 3 chunks of 8000, 8000 and 4000.
  const std::size_t chunks = (samples.size() + kChunkSamples - 1) / kChunkSamples;
  log::info(kLogTarget, "[VolcengineASR] Sending {} samples ({:.2f}s audio) in {} chunks", samples.size(),
            static_cast<double>(samples.size()) / 16000.0, chunks);
  const std::span<const std::int16_t> all(samples);
  for (std::size_t at = 0; at < all.size(); at += kChunkSamples) {
    if (auto sent = co_await client.send_audio(all.subspan(at, std::min(kChunkSamples, all.size() - at))); !sent) {
      co_return fail(sent.error());
    }
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);  // let the socket task write
  }
  co_await core::runtime::sleep(kPauseBeforeLast);
  // The final frame carries no samples, so an empty recording sends this frame alone after the
  // configuration.
  if (auto finished = co_await client.finish_audio(); !finished) co_return fail(finished.error());

  log::info(kLogTarget, "[VolcengineASR] Audio sent, waiting for transcription result...");
  const core::Clock& clock = core::runtime::Runtime::require_current("transcribe_batch_volcengine").clock();
  const auto budget = volcengine_result_budget(samples.size());
  const auto waiting_since = clock.now_monotonic();
  for (;;) {
    // Whole seconds, rounded down: with a budget of 30 s and 12.7 s spent, the next wait may last
    // 18 s and so end slightly past the budget.
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(clock.now_monotonic() - waiting_since);
    std::optional<AsrOutcome> outcome;
    if (spent < budget) {
      // receive_final_text gives up by itself after kReadLimit without an event, so this outer
      // limit matters for a service that keeps answering without finishing.
      auto waited = co_await core::runtime::timeout(budget - spent, client.receive_final_text());
      if (waited) outcome = std::move(*waited);
    }
    if (!outcome) {
      (void)co_await client.close();
      co_return fail("火山引擎转写超时");
    }
    // Interim text is dropped. waiting_since is not reset, so interims cannot extend the budget.
    if (std::holds_alternative<AsrInterim>(*outcome)) continue;
    if (auto* final_text = std::get_if<AsrFinal>(&*outcome)) {
      log::info(kLogTarget, "[VolcengineASR] Transcription completed in {:.2f}s: {} chars",
                std::chrono::duration<double>(clock.now_monotonic() - waiting_since).count(),
                core::count_chars(final_text->text));
      if (auto closed = co_await client.close(); !closed) co_return fail(closed.error());
      co_return CloudTranscript{.text = std::move(final_text->text)};
    }
    if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) {
      if (auto closed = co_await client.close(); !closed) co_return fail(closed.error());
      co_return fail("火山引擎转写错误: " + core::trimmed(refused->message));
    }
    (void)co_await client.close();
    // AsrError is the kind left after the checks above; std::get throws if the outcome holds
    // anything else.
    co_return fail("火山引擎转写失败: " + core::trimmed(std::get<AsrError>(*outcome).message));
  }
}

}  // namespace orvane::asr::cloud
