// The user's own OpenAI-compatible speech endpoints, each an entry of the
// speech section's `custom_providers` whose id the provider setting names.
#include <algorithm>
#include <vector>

#include "asr/cloud/custom/custom_batch.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/speech_providers.h"
#include "config/app_config.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/speech_section_parts.h"
#include "core/text.h"

namespace orvane::asr {

namespace custom_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  return cloud::transcribe_batch_custom_provider(config::custom_speech_providers(asr), std::move(request));
}

// The tests run in this order; the first that fails names what is missing.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view id) {
  const std::vector<config::CustomAsrProviderConfig>& entries = config::custom_speech_providers(asr);
  auto entry = std::ranges::find(entries, id, &config::CustomAsrProviderConfig::id);
  if (entry == entries.end()) return "自定义语音识别服务商不存在";
  if (entry->enabled == false) return "自定义语音识别服务商已停用";
  if (!non_blank(entry->api_key)) return "自定义语音识别服务商 API Key 未配置";
  if (!non_blank(entry->endpoint)) return "自定义语音识别服务商 Endpoint 未配置";
  const bool has_model = non_blank(entry->model) || std::ranges::any_of(entry->models, [](const std::string& model) {
                           return !core::trim_white_space(model).empty();
                         });
  if (!has_model) return "自定义语音识别模型未配置";
  return std::nullopt;
}

// The endpoint's model, else the first of its list that is not blank (trimmed).
std::optional<std::string> model_name(const config::AsrConfig& asr, std::string_view id) {
  const std::vector<config::CustomAsrProviderConfig>& entries = config::custom_speech_providers(asr);
  auto entry = std::ranges::find(entries, id, &config::CustomAsrProviderConfig::id);
  if (entry == entries.end()) return std::nullopt;
  if (non_blank(entry->model)) return std::string(core::trim_white_space(*entry->model));
  for (const std::string& model : entry->models) {
    const std::string_view trimmed = core::trim_white_space(model);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

constexpr cloud::BatchTexts kSpeedTestWords{"自定义语音识别服务商 ASR 失败: {}", false};

// The endpoint is tested whether or not it is switched on.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  const std::vector<config::CustomAsrProviderConfig>& entries = config::custom_speech_providers(*run.config.asr);
  auto entry = std::ranges::find(entries, config::asr_provider_id(run.config), &config::CustomAsrProviderConfig::id);
  if (entry == entries.end()) co_return cloud::fails_as_is("自定义语音识别服务商不存在，请重新选择");
  auto text = co_await cloud::transcribe_batch_custom_openai(run.config.language, run.clip.samples, *entry,
                                                             run.clip.rate);
  co_return cloud::batch_outcome(std::move(text), kSpeedTestWords, run);
}

}  // namespace
}  // namespace custom_provider

extern constinit const SpeechProvider custom_speech_provider{
    .listed_at = 9,
    .name = "custom_asr",
    .id = "custom_asr_provider_",
    .id_is_prefix = true,
    .missing_settings = &custom_provider::missing_settings,
    .transcribe = &custom_provider::transcribe,
    .model_name = &custom_provider::model_name,
    .speed_test = &custom_provider::speed_test,
};

}  // namespace orvane::asr
