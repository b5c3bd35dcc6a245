/*
 * Sends a whole recording to one endpoint chosen from the user's entries and returns its text. The
 * entry is looked up by provider id, its settings are trimmed and checked, the samples are brought
 * to 16 kHz if needed, and a WAV goes out through the shared OpenAI audio request. Each failure
 * ends the call with a text, and nothing is sent until the key, endpoint and model have passed.
 */
#include "asr/cloud/custom/custom_batch.h"

#include <algorithm>

#include "asr/cloud/log_target.h"
#include "asr/cloud/openai_audio/openai_audio_request.h"
#include "asr/cloud/stream_rules.h"
#include "audio/pcm/resample.h"
#include "audio/pcm/wav.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

std::string trimmed_or_empty(const std::optional<std::string>& value) {
  return value ? std::string(core::trim_white_space(*value)) : std::string();
}

// The trimmed `model`, else the first non-blank entry of `models`.
std::optional<std::string> chosen_model(const config::CustomAsrProviderConfig& provider) {
  // With a model of "  " and a list of "", " a ", the result is "a": blank entries are skipped,
  // not taken as a choice.
  if (std::string model = trimmed_or_empty(provider.model); !model.empty()) return model;
  for (const std::string& model : provider.models) {
    if (const std::string_view trimmed = core::trim_white_space(model); !trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<Result<std::string>> transcribe_batch_custom_openai(std::optional<std::string> language,
                                                                           std::span<const std::int16_t> samples,
                                                                           config::CustomAsrProviderConfig provider,
                                                                           std::uint32_t sample_rate) {
  log::debug(kLogTarget, "[CustomOpenAIASR] Starting batch ASR transcription");
  // The settings are tested in the order key, endpoint, model, so the user is told of the first
  // one missing.
  std::string api_key = trimmed_or_empty(provider.api_key);
  if (api_key.empty()) co_return fail("请先配置自定义语音识别服务商 API Key");
  std::string endpoint = trimmed_or_empty(provider.endpoint);
  if (endpoint.empty()) co_return fail("请先配置自定义语音识别服务商 Endpoint");
  std::optional<std::string> model = chosen_model(provider);
  if (!model) co_return fail("请先添加自定义语音识别模型");
  // A language without a primary subtag is sent as "auto", so the request always has a language
  // value.
  std::string hint = primary_language_subtag(language).value_or("auto");

  // Declared outside the branch because `samples` may be pointed at it below; the span must stay
  // valid until the WAV is written.
  std::vector<std::int16_t> resampled;
  if (sample_rate != 16000) {
    log::debug(kLogTarget, "[CustomOpenAIASR] Resampling from {}Hz to 16000Hz", sample_rate);
    resampled = audio::resample_linear_i16(samples, sample_rate, 16000);
    samples = resampled;
  }
  OpenAiAudioRequest request{.wav = audio::write_wav_i16(samples, 16000),
                             .mime = "audio/wav",
                             .api_key = std::move(api_key),
                             .base_url = std::move(endpoint),
                             .model = std::move(*model),
                             .language = std::move(hint),
                             .provider = "custom_asr",
                             .bearer_auth = true,
                             .label = "自定义语音识别服务商"};
  co_return co_await openai_audio_transcribe_request(std::move(request));
}

boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_custom_provider(
    std::vector<config::CustomAsrProviderConfig> entries, BatchTranscription request) {
  // The iterator points into `entries`, which this coroutine holds by value, so it stays valid
  // until the entry has been passed on.
  auto entry = std::ranges::find(entries, request.provider_id, &config::CustomAsrProviderConfig::id);
  if (entry == entries.end()) co_return fail("自定义语音识别服务商不存在，请重新选择");
  auto text = co_await transcribe_batch_custom_openai(std::move(request.language), request.samples, *entry,
                                                      request.sample_rate);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
