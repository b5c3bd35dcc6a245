// StepFun's transcription service, reached with an API key; recordings go
// to it when they are finished.
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/stepfun/stepfun_batch.h"
#include "asr/speech_providers.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

namespace stepfun_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  return cloud::transcribe_batch_stepfun(config::stepfun_settings(asr), std::move(request));
}

std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(config::stepfun_settings(asr).api_key, "阶跃星辰 API Key 未配置");
}

constexpr cloud::BatchTexts kSpeedTestWords{"阶跃星辰 ASR 失败: {}", false};

// No check of its own: the transcription names what is missing.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  co_return co_await cloud::speed_test_batch(run, &transcribe, kSpeedTestWords);
}

}  // namespace
}  // namespace stepfun_provider

extern constinit const SpeechProvider stepfun_speech_provider{
    .listed_at = 7,
    .name = "stepfun",
    .id = "stepfun",
    .missing_settings = &stepfun_provider::missing_settings,
    .transcribe = &stepfun_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return config::stepfun_settings(asr).model;
    },
    .diagnosis_host = "https://api.stepfun.com/",
    .speed_test = &stepfun_provider::speed_test,
};

}  // namespace orvane::asr
