// Xiaomi MiMo's speech service, reached with an API key or a token-plan
// key; recordings go to it when they are finished.
#include "asr/cloud/mimo/mimo_batch.h"
#include "asr/cloud/mimo/mimo_key.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/speech_providers.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

namespace mimo_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  // A plain function, not a coroutine: the settings are read from `asr` at the call and passed by
  // value, so the returned awaitable does not need `asr` to stay alive.
  return cloud::transcribe_batch_mimo_provider(config::mimo_settings(asr), std::move(request));
}

// Checks the key that the access method selects: under "token_plan", a filled API key alone still
// gives the message.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  if (cloud::mimo_asr_effective_api_key(config::mimo_settings(asr))) return std::nullopt;
  return "小米 MiMo API Key 未配置";
}

constexpr cloud::BatchTexts kSpeedTestWords{"小米 MiMo ASR 失败: {}", false};

boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  // `run` is a reference held across this await, so the caller keeps it and its clip alive until
  // the coroutine ends.
  auto text = co_await cloud::transcribe_batch_mimo(run.config.language, run.clip.samples,
                                                    config::mimo_settings(*run.config.asr), run.clip.rate);
  co_return cloud::batch_outcome(std::move(text), kSpeedTestWords, run);
}

}  // namespace
}  // namespace mimo_provider

// `extern` gives this const object external linkage; `constinit` has it initialised before dynamic
// initialisers run.
extern constinit const SpeechProvider mimo_speech_provider{
    .listed_at = 4,
    .name = "mimo",
    .id = "mimo",
    .missing_settings = &mimo_provider::missing_settings,
    .transcribe = &mimo_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return config::mimo_settings(asr).model;
    },
    .diagnosis_host = "https://api.xiaomimimo.com/",
    .speed_test = &mimo_provider::speed_test,
};

}  // namespace orvane::asr
