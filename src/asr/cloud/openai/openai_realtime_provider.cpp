// OpenAI's realtime transcription, reached with an API key.
#include "asr/cloud/openai/openai_realtime_asr.h"
#include "asr/cloud/openai/openai_realtime_batch.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "config/asr/speech_section_parts.h"
#include "core/text.h"

namespace orvane::asr {

namespace openai_realtime_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  // A plain function, not a coroutine: the section parameter is taken by value, so the settings
  // are copied here and the returned awaitable does not refer to asr.
  return cloud::transcribe_batch_openai_realtime(config::openai_realtime_settings(asr), std::move(request));
}

// Only the key is looked at; an unset endpoint or a blank model is not reported here.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(config::openai_realtime_settings(asr).api_key, "OpenAI API Key 未配置");
}

boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  const config::OpenAiRealtimeAsrConfig& section = config::openai_realtime_settings(*opening.asr);
  if (!non_blank(section.api_key)) co_return fail("Please configure OpenAI API Key");
  cloud::OpenAiRealtimeConnect connect{.language = std::move(opening.language),
                                       .api_key = std::string(core::trim_white_space(*section.api_key)),
                                       .endpoint = section.endpoint.value_or(""),
                                       .model = section.model};
  auto client = co_await cloud::openai_realtime_asr_connect(std::move(connect));
  // The prefix is added only if the message does not already start with the service name, so "x"
  // becomes "OpenAI Realtime ASR connection failed: x".
  if (!client) co_return fail(cloud::realtime_connect_failure("OpenAI Realtime ASR", client.error()));
  co_return std::unique_ptr<AsrStream>(std::move(*client));
}

// Filled by position, so the order of the texts must follow the fields of StreamingService. Each
// {} is a slot for a runtime value; the last text takes seconds.
constexpr cloud::StreamingService kSpeedTestWords{
    "Please configure OpenAI API Key", "连接 OpenAI Realtime ASR 失败: {}", "结束 OpenAI Realtime 音频流失败: {}",
    "[Performance Test] Sent OpenAI realtime benchmark audio in realtime pace: {} samples at 16kHz",
    {"OpenAI Realtime ASR 错误: {}", "OpenAI Realtime 转写失败: {}", "OpenAI Realtime 转写超时 ({}s)"}};

boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  const config::OpenAiRealtimeAsrConfig& section = config::openai_realtime_settings(*run.config.asr);
  // api_key stays empty here because the key goes to stream_with_key as an argument of its own.
  // The model is trimmed, whereas open_stream passes it as configured.
  cloud::OpenAiRealtimeConnect connect{.language = run.config.language,
                                       .endpoint = section.endpoint.value_or(""),
                                       .model = std::string(core::trim_white_space(section.model))};
  // run is a reference, so the caller must keep it alive until this await ends.
  co_return co_await cloud::stream_with_key(section.api_key, std::move(connect), &cloud::openai_realtime_asr_connect,
                                            &cloud::send_audio_realtime_pace_openai, kSpeedTestWords, run.clip);
}

}  // namespace
}  // namespace openai_realtime_provider

// extern gives external linkage, which a const at namespace scope lacks by default. constinit
// makes the compiler reject the table unless it is a constant initialisation, so it is ready
// before any dynamic initialiser runs.
extern constinit const SpeechProvider openai_realtime_speech_provider{
    .listed_at = 5,
    .name = "openai_realtime",
    .id = "openai_realtime",
    .missing_settings = &openai_realtime_provider::missing_settings,
    .streams_with = &streams_always,
    .open_stream = &openai_realtime_provider::open_stream,
    .transcribe = &openai_realtime_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return config::openai_realtime_settings(asr).model;
    },
    .keep_settings =
        [](const config::AsrConfig& from, config::AsrConfig& into) {
          // Copies this service's section alone; the other parts of `into` stay as they are.
          config::openai_realtime_settings(into) = config::openai_realtime_settings(from);
        },
    .keepalive = [](const config::AsrConfig&) -> std::optional<cloud::KeepaliveKind> {
      return cloud::KeepaliveKind::OpenAiRealtime;
    },
    .diagnosis_host = "https://api.openai.com/",
    .diagnosis_alias = "openai",
    .speed_test = &openai_realtime_provider::speed_test,
};

}  // namespace orvane::asr
