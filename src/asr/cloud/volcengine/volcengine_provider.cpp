// Volcengine's speech service, reached with an API key, an Agent Plan key or
// an App ID with an Access Token.
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/volcengine/volcengine_batch.h"
#include "asr/cloud/volcengine/volcengine_client.h"
#include "asr/cloud/volcengine/volcengine_credentials.h"
#include "asr/cloud/volcengine/volcengine_hints.h"
#include "asr/speech_providers.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

namespace volcengine_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  return cloud::transcribe_batch_volcengine(config::volcengine_settings(asr), std::move(request));
}

constexpr std::string_view kMissingCredentials = "请先配置火山引擎 API Key 或 App ID + Access Token";

// One message whatever the auth mode; the narrower ones come from the
// credential resolution itself, which the clients use.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  if (cloud::volcengine_asr_credentials_ok(config::volcengine_settings(asr))) return std::nullopt;
  return std::string(kMissingCredentials);
}

boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  const config::VolcengineAsrConfig& section = config::volcengine_settings(*opening.asr);
  auto auth = cloud::volcengine_asr_credentials_for(section);
  if (!auth) co_return fail(std::string(kMissingCredentials));
  cloud::VolcengineConnect connect{.hotwords = std::move(opening.hotwords_json),
                                   .auth = *auth,
                                   .endpoint = cloud::volcengine_asr_ws_url(*auth, section),
                                   .streaming = section.model != "bigmodel_nostream"};
  auto client = co_await cloud::volcengine_asr_connect(std::move(connect));
  if (!client) co_return fail(cloud::humanize_volcengine_stream_error(client.error()));
  co_return std::unique_ptr<AsrStream>(std::move(*client));
}

constexpr cloud::BatchTexts kSpeedTestWords{"火山引擎 ASR 失败: {}", true};

// The credential check's own words when the settings cannot work.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  if (auto checked = cloud::volcengine_asr_credentials_for(config::volcengine_settings(*run.config.asr)); !checked) {
    co_return cloud::fails_as_is(checked.error());
  }
  co_return co_await cloud::speed_test_batch(run, &transcribe, kSpeedTestWords);
}

}  // namespace
}  // namespace volcengine_provider

extern constinit const SpeechProvider volcengine_speech_provider{
    .listed_at = 2,
    .name = "volcengine",
    .id = "volcengine",
    .missing_settings = &volcengine_provider::missing_settings,
    .streams_with = &streams_always,
    .open_stream = &volcengine_provider::open_stream,
    .transcribe = &volcengine_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return config::volcengine_settings(asr).model;
    },
    // Settings whose credentials cannot work stay behind; the opening then names what is missing.
    .keep_settings =
        [](const config::AsrConfig& from, config::AsrConfig& into) {
          if (cloud::volcengine_asr_credentials_ok(config::volcengine_settings(from))) {
            config::volcengine_settings(into) = config::volcengine_settings(from);
          }
        },
    .stream_hints = StreamHints::hotword_list,
    .diagnosis_host = "https://openspeech.bytedance.com/",
    .speed_test = &volcengine_provider::speed_test,
};

}  // namespace orvane::asr
