// ElevenLabs speech-to-text, reached with an API key. Its realtime model
// streams; the others take finished recordings.
#include "asr/cloud/elevenlabs/elevenlabs_asr.h"
#include "asr/cloud/elevenlabs/elevenlabs_batch.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "config/asr/speech_section_parts.h"
#include "core/text.h"

namespace orvane::asr {

namespace elevenlabs_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  // The wrapper is no coroutine itself: it hands on the awaitable it gets. The settings go in by
  // value, so the callee has its own copy and not a reference into asr.
  return cloud::transcribe_batch_elevenlabs(config::elevenlabs_settings(asr), std::move(request));
}

// The recording as one upload, whatever the model.
boost::asio::awaitable<Result<CloudTranscript>> upload(const config::AsrConfig& asr, BatchTranscription request) {
  return cloud::transcribe_elevenlabs_http(config::elevenlabs_settings(asr), std::move(request));
}

// Only the API key decides; the unnamed second argument has no influence on the answer.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(config::elevenlabs_settings(asr).api_key, "ElevenLabs API Key 未配置");
}

// A blank model means the realtime one.
bool streams_with(const config::AsrConfig& asr) {
  // Trimming comes first so that a model made of spaces counts as blank. The comparison is exact,
  // so another letter case is another model and does not stream.
  const std::string_view model = core::trim_white_space(config::elevenlabs_settings(asr).model);
  return model.empty() || model == cloud::kElevenLabsRealtimeModel;
}

// The key is checked before connecting, so a blank one fails without a connection attempt. The
// opening belongs to this coroutine, which is why its language and dictionary terms can be moved
// into the request.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  const config::ElevenLabsAsrConfig& section = config::elevenlabs_settings(*opening.asr);
  if (!non_blank(section.api_key)) co_return fail("Please configure ElevenLabs API Key");
  cloud::ElevenLabsConnect connect{.language = std::move(opening.language),
                                   .api_key = std::string(core::trim_white_space(*section.api_key)),
                                   .endpoint = section.endpoint.value_or(""),
                                   .model = section.model,
                                   .hotwords = std::move(opening.dictionary_terms)};
  auto client = co_await cloud::elevenlabs_asr_connect(std::move(connect));
  if (!client) co_return fail(cloud::realtime_connect_failure("ElevenLabs ASR", client.error()));
  co_return std::unique_ptr<AsrStream>(std::move(*client));
}

// The first text has no {} because a missing key brings no further detail; the others have a slot
// for an error, a sample count or a number of seconds.
constexpr cloud::StreamingService kSpeedTestWords{
    "Please configure ElevenLabs API Key", "连接 ElevenLabs ASR 失败: {}", "结束 ElevenLabs 音频流失败: {}",
    "[Performance Test] Sent ElevenLabs benchmark audio in realtime pace: {} samples at 16kHz",
    {"ElevenLabs ASR 错误: {}", "ElevenLabs 转写失败: {}", "ElevenLabs 转写超时 ({}s)"}};
constexpr cloud::BatchTexts kSpeedTestUploadWords{"ElevenLabs 转写失败: {}", true};

// Only the realtime model streams; any other uploads the clip, and the
// upload checks the key itself.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  // Both run and section are references used across suspension, so the caller must keep the run
  // and its configuration alive until the test ends.
  const config::ElevenLabsAsrConfig& section = config::elevenlabs_settings(*run.config.asr);
  const std::string_view model = core::trim_white_space(section.model);
  // This is the rule of streams_with turned round, and the two must change together. A blank model
  // does not enter the branch and is tested as a stream.
  if (!model.empty() && model != cloud::kElevenLabsRealtimeModel) {
    co_return co_await cloud::speed_test_batch(run, &upload, kSpeedTestUploadWords);
  }
  std::vector<std::string> terms;
  for (const config::DictionaryEntry& entry : run.env.dictionary) terms.push_back(entry.term);
  // The API key is not set here, since stream_with_key receives it separately. The model is named
  // outright because the configured one may be blank at this point.
  cloud::ElevenLabsConnect connect{.language = run.config.language,
                                   .endpoint = section.endpoint.value_or(""),
                                   .model = std::string(cloud::kElevenLabsRealtimeModel),
                                   .hotwords = std::move(terms)};
  co_return co_await cloud::stream_with_key(section.api_key, std::move(connect), &cloud::elevenlabs_asr_connect,
                                            &cloud::send_audio_realtime_pace_elevenlabs, kSpeedTestWords, run.clip);
}

}  // namespace
}  // namespace elevenlabs_provider

// A const object would be private to this source file without extern. constinit makes the compiler
// reject the table if it needs work at start-up, so its use cannot depend on the order in which
// source files are initialised.
extern constinit const SpeechProvider elevenlabs_speech_provider{
    .listed_at = 6,
    .name = "elevenlabs",
    .id = "elevenlabs",
    .missing_settings = &elevenlabs_provider::missing_settings,
    .streams_with = &elevenlabs_provider::streams_with,
    .open_stream = &elevenlabs_provider::open_stream,
    .transcribe = &elevenlabs_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      // The configured name is reported as it stands, so a blank one is not replaced by the
      // realtime model's name.
      return config::elevenlabs_settings(asr).model;
    },
    .keep_settings =
        [](const config::AsrConfig& from, config::AsrConfig& into) {
          config::elevenlabs_settings(into) = config::elevenlabs_settings(from);
        },
    .stream_hints = StreamHints::dictionary_terms,
    .keepalive = [](const config::AsrConfig&) -> std::optional<cloud::KeepaliveKind> {
      return cloud::KeepaliveKind::ElevenLabs;
    },
    .speed_test = &elevenlabs_provider::speed_test,
};

}  // namespace orvane::asr
