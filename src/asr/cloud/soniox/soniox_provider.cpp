// Soniox's realtime speech service, reached with an API key.
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/soniox/soniox_asr.h"
#include "asr/cloud/soniox/soniox_batch.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "config/asr/speech_section_parts.h"
#include "core/text.h"

namespace orvane::asr {

namespace soniox_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  // Not a coroutine: the settings are copied into the callee's by-value parameter during this
  // call, so `asr` need not outlive it.
  return cloud::transcribe_batch_soniox(config::soniox_settings(asr), std::move(request));
}

// Looks at the key alone, since a blank model and an unset endpoint have defaults. The second
// argument makes no difference.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(config::soniox_settings(asr).api_key, "Soniox API Key 未配置");
}

// Connects a client and hands it out as the general stream type. `section` refers into the
// configuration behind `opening.asr`; it is read only before the first co_await, and `connect`
// holds its own copies.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  const config::SonioxAsrConfig& section = config::soniox_settings(*opening.asr);
  if (!non_blank(section.api_key)) co_return fail("Please configure Soniox API Key");
  cloud::SonioxConnect connect{.language = std::move(opening.language),
                               .api_key = std::string(core::trim_white_space(*section.api_key)),
                               .endpoint = cloud::soniox_endpoint(section.endpoint),
                               .model = section.model,
                               .hotwords = std::move(opening.dictionary_terms)};
  auto client = co_await cloud::soniox_asr_connect(std::move(connect));
  // The connect error is worded by realtime_connect_failure here, whereas the batch path returns
  // it as it came.
  if (!client) co_return fail(cloud::realtime_connect_failure("Soniox ASR", client.error()));
  co_return std::unique_ptr<AsrStream>(std::move(*client));
}

// The texts are matched by position, so their order must follow that of StreamingService.
constexpr cloud::StreamingService kSpeedTestWords{
    "Please configure Soniox API Key", "连接 Soniox ASR 失败: {}", "结束 Soniox 音频流失败: {}",
    "[Performance Test] Sent Soniox benchmark audio in realtime pace: {} samples at 16kHz",
    {"Soniox ASR 错误: {}", "Soniox 转写失败: {}", "Soniox 转写超时 ({}s)"}};

// The clip at real-time pace, without the dictionary's terms.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  // `run` is held by reference and the body starts only when awaited, so `run` must outlive the
  // awaitable.
  const config::SonioxAsrConfig& section = config::soniox_settings(*run.config.asr);
  // The key is left out of `connect` on purpose of the call below, which passes it to
  // stream_with_key as a separate argument together with the connect and feed functions.
  cloud::SonioxConnect connect{.language = run.config.language,
                               .endpoint = cloud::soniox_endpoint(section.endpoint),
                               .model = std::string(core::trim_white_space(section.model))};
  co_return co_await cloud::stream_with_key(section.api_key, std::move(connect), &cloud::soniox_asr_connect,
                                            &cloud::send_audio_realtime_pace_soniox, kSpeedTestWords, run.clip);
}

}  // namespace
}  // namespace soniox_provider

// `extern` gives the const object external linkage, so that other source files can refer to it.
// `constinit` demands that it be initialised at compile time, so it is ready before any dynamic
// initialiser runs; a member that needs run-time work would not compile.
extern constinit const SpeechProvider soniox_speech_provider{
    .listed_at = 8,
    .name = "soniox",
    .id = "soniox",
    .missing_settings = &soniox_provider::missing_settings,
    .streams_with = &streams_always,
    .open_stream = &soniox_provider::open_stream,
    .transcribe = &soniox_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      // The setting as it stands: a blank model comes back as a blank text, not as the default
      // model's name and not as none.
      return config::soniox_settings(asr).model;
    },
    .keep_settings = [](const config::AsrConfig& from,
                        config::AsrConfig& into) { config::soniox_settings(into) = config::soniox_settings(from); },
    .stream_hints = StreamHints::dictionary_terms,
    .keepalive = [](const config::AsrConfig&) -> std::optional<cloud::KeepaliveKind> {
      // The same kind for every configuration, so the argument is not looked at.
      return cloud::KeepaliveKind::Soniox;
    },
    .diagnosis_host = "https://stt-rt.soniox.com/",
    .speed_test = &soniox_provider::speed_test,
};

}  // namespace orvane::asr
