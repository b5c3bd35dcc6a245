/*
 * Sends a whole recording in one HTTP POST and reads the transcript from the event stream that
 * answers it. Settings are trimmed or replaced by defaults, the samples brought to 16 kHz and
 * turned into bytes, and the byte count sets the time limit. That limit covers the wait for the
 * response head and then starts afresh for reading the stream.
 */
#include "asr/cloud/stepfun/stepfun_batch.h"

#include <algorithm>

#include "asr/cloud/log_target.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/stepfun/stepfun_sse.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/pcm/resample.h"
#include "config/ai/provider_base_urls.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::string_view kDefaultStepfunModel = "stepaudio-2.5-asr";

// Treats an unset value and a blank one alike, and returns a trimmed copy.
std::string non_blank_or(const std::optional<std::string>& value, std::string_view fallback) {
  const std::string_view trimmed = value ? core::trim_white_space(*value) : std::string_view{};
  return std::string(trimmed.empty() ? fallback : trimmed);
}

}  // namespace

// One second is 16000 samples of 2 bytes, so 32000 bytes. 10 s are 320000 bytes: doubled 20, plus
// 15 gives 35 s. 5 s give 10 + 15 = 25, raised to 30. The minimum holds up to 7.5 s of audio.
// Adding 31999 before dividing rounds a started second up.
std::chrono::seconds stepfun_request_budget(std::uint64_t pcm_bytes) {
  // ceil(2 x bytes / 32000) without floating point.
  const std::uint64_t doubled = (pcm_bytes * 2 + 31999) / 32000;
  return std::chrono::seconds(std::max<std::uint64_t>(30, doubled + 15));
}

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_stepfun(
    config::StepFunAsrConfig section, BatchTranscription request) {
  log::debug(kLogTarget, "[StepFunASR] Starting batch ASR transcription");
  const std::string api_key = non_blank_or(section.api_key, "");
  if (api_key.empty()) co_return fail("请先配置阶跃星辰 API Key");
  const std::string base = non_blank_or(section.endpoint, config::kStepFunBaseUrl);
  const std::string model = non_blank_or(section.model, kDefaultStepfunModel);
  const std::string language = primary_language_subtag(request.language).value_or("zh");

  std::vector<std::int16_t> resampled;
  std::span<const std::int16_t> samples = request.samples;
  if (request.sample_rate != 16000) {
    log::debug(kLogTarget, "[StepFunASR] Resampling from {}Hz to 16000Hz", request.sample_rate);
    resampled = audio::resample_linear_i16(samples, request.sample_rate, 16000);
    samples = resampled;
  }
  // Must come from the 16 kHz samples: the budget and the logged seconds both count 32000 bytes a
  // second, so 48 kHz audio would pass for three times its length.
  const std::string pcm = pcm_le_bytes(samples);
  std::vector<std::string> hotwords;
  for (const config::DictionaryEntry& entry : request.dictionary) hotwords.push_back(entry.term);

  const std::string url = stepfun_sse_url(base);
  std::string body = build_stepfun_request(pcm, language, model, hotwords).dump();
  const std::chrono::seconds budget = stepfun_request_budget(pcm.size());
  log::info(kLogTarget, "[StepFunASR] request_start pcm_bytes={} audio_secs={:.2f} hotwords={} timeout_secs={}",
            pcm.size(), static_cast<double>(pcm.size()) / 32000.0, hotwords.size(), budget.count());

  net::HttpRequest post{.method = "POST",
                        .url = url,
                        .headers = {{"Content-Type", "application/json"},
                                    {"Accept", "text/event-stream"},
                                    {"Authorization", "Bearer " + api_key}},
                        .body = std::move(body)};
  auto client = net::http_client_for_provider("stepfun");
  // The head waits no longer than the transcript may take: a service that
  // accepts and stays silent is given up, and its connection with it.
  auto head = co_await core::runtime::timeout(budget, client->send_streaming(std::move(post)));
  // Two layers to tell apart: an empty `head` means the time ran out, an empty result inside it a
  // transport failure, whose URLs are redacted before the text is returned.
  if (!head) co_return fail("阶跃星辰 ASR 转写超时");
  auto& response = *head;
  if (!response) co_return fail(net::redact_error_urls(response.error().message()));
  const std::uint16_t status = response->head().status;
  log::info(kLogTarget, "[StepFunASR] http_response status={}", status);
  // Tested before the stream is read, so the body of a refusal is never taken for transcript
  // events. Redirects count as failures here too.
  if (status < 200 || status > 299) co_return fail("阶跃星辰 ASR 请求失败: HTTP " + std::to_string(status));

  // `response` refers into `head`, which has to stay alive until the stream is read.
  auto read = co_await core::runtime::timeout(budget, read_stepfun_sse_transcript(*response));
  if (!read) co_return fail("阶跃星辰 ASR 转写超时");
  if (!*read) co_return fail(read->error());
  // The first star opens the time-limit layer and the second the result, both checked just above.
  co_return CloudTranscript{.text = std::move(**read)};
}

}  // namespace orvane::asr::cloud
