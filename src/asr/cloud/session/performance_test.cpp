#include "asr/cloud/session/performance_test.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "asr/cloud/aliyun/aliyun_batch.h"
#include "asr/cloud/custom/custom_batch.h"
#include "asr/cloud/elevenlabs/elevenlabs_batch.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/member/member_client.h"
#include "asr/cloud/mimo/mimo_batch.h"
#include "asr/cloud/openai/openai_realtime_batch.h"
#include "asr/cloud/session/benchmark_clip.h"
#include "asr/cloud/session/chunked_replay.h"
#include "asr/cloud/soniox/soniox_batch.h"
#include "asr/cloud/speech_hints.h"
#include "asr/cloud/stepfun/stepfun_batch.h"
#include "asr/cloud/volcengine/volcengine_batch.h"
#include "asr/cloud/volcengine/volcengine_credentials.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/local_stream.h"
#include "asr/speech_providers.h"
#include "audio/pcm/wav.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// A failure either stands as its message or goes out inside "测试失败：{}"
// after a warning (the failures of the result wait and of three batch services).
struct TestFailure {
  std::string message;
  bool wrapped = false;
};

struct Measured {
  std::string text;
  std::optional<std::chrono::nanoseconds> branch_time{};  // none: the overall clock counts
};

using BranchResult = std::expected<Measured, TestFailure>;

std::unexpected<TestFailure> as_is(std::string message) { return std::unexpected(TestFailure{std::move(message), false}); }
std::unexpected<TestFailure> wrapped(std::string message) { return std::unexpected(TestFailure{std::move(message), true}); }

// The wordings of one streaming service's result wait ("{}" takes the detail).
struct StreamTexts {
  std::string_view service_error;
  std::string_view failed;
  std::string_view timed_out;
};

// One streaming service's words at each step of the test.
struct StreamingService {
  std::string_view missing_key;  // without an API key (the member service takes none)
  std::string_view connect_failed;
  std::string_view finish_failed;  // empty: the sender ends the audio itself
  std::string_view sent;           // the log line, "{}" takes the 16 kHz sample count
  StreamTexts wait;
};

constexpr StreamingService kSoniox{
    "Please configure Soniox API Key", "连接 Soniox ASR 失败: {}", "结束 Soniox 音频流失败: {}",
    "[Performance Test] Sent Soniox benchmark audio in realtime pace: {} samples at 16kHz",
    {"Soniox ASR 错误: {}", "Soniox 转写失败: {}", "Soniox 转写超时 ({}s)"}};
constexpr StreamingService kElevenLabs{
    "Please configure ElevenLabs API Key", "连接 ElevenLabs ASR 失败: {}", "结束 ElevenLabs 音频流失败: {}",
    "[Performance Test] Sent ElevenLabs benchmark audio in realtime pace: {} samples at 16kHz",
    {"ElevenLabs ASR 错误: {}", "ElevenLabs 转写失败: {}", "ElevenLabs 转写超时 ({}s)"}};
constexpr StreamingService kOpenAiRealtime{
    "Please configure OpenAI API Key", "连接 OpenAI Realtime ASR 失败: {}", "结束 OpenAI Realtime 音频流失败: {}",
    "[Performance Test] Sent OpenAI realtime benchmark audio in realtime pace: {} samples at 16kHz",
    {"OpenAI Realtime ASR 错误: {}", "OpenAI Realtime 转写失败: {}", "OpenAI Realtime 转写超时 ({}s)"}};
constexpr StreamingService kMember{
    "", "连接Orvane云端 ASR 失败: {}", "",
    "[Performance Test] Sent member ASR benchmark audio in realtime pace: {} samples at 16kHz",
    {"Orvane云端 ASR 错误: {}", "Orvane云端转写失败: {}", "Orvane云端转写超时 ({}s)"}};

// A batch service's failure wording and whether it is wrapped.
struct BatchTexts {
  std::string_view failed;
  bool wrapped;
};

constexpr BatchTexts kVolcengineTexts{"火山引擎 ASR 失败: {}", true};
constexpr BatchTexts kAliyunTexts{"阿里云 ASR 失败: {}", true};
constexpr BatchTexts kElevenLabsTexts{"ElevenLabs 转写失败: {}", true};
constexpr BatchTexts kStepFunTexts{"阶跃星辰 ASR 失败: {}", false};
constexpr BatchTexts kMimoTexts{"小米 MiMo ASR 失败: {}", false};
constexpr BatchTexts kCustomTexts{"自定义语音识别服务商 ASR 失败: {}", false};

constexpr std::string_view kCloudProviders[] = {"mimo",       "soniox",      "stepfun",         "volcengine",
                                                 "elevenlabs", "aliyun_qwen", "openai_realtime", "orvane_member"};

bool is_cloud(std::string_view provider) {
  return std::ranges::find(kCloudProviders, provider) != std::end(kCloudProviders) ||
         provider.starts_with("custom_asr_provider_");
}

const core::Clock& performance_runtime_clock() { return core::runtime::Runtime::require_current("test_asr_performance").clock(); }

std::string fill(std::string_view pattern, std::string_view detail) {
  return fmt::format(fmt::runtime(pattern), detail);
}

std::uint64_t timeout_secs_for(double duration_secs) {
  return std::max<std::uint64_t>(30, 2 * static_cast<std::uint64_t>(duration_secs));
}

struct Clip {
  std::vector<std::int16_t> samples{};  // mono
  std::uint32_t rate = 0;
  std::uint64_t duration_ms = 0;
  double duration_secs = 0;
};

Result<Clip> read_clip() {
  auto wav = audio::read_wav_i16(benchmark_clip());
  if (!wav) return fail("Failed to parse benchmark audio: " + wav.error());
  const audio::WavFormat format = wav->wav_format;
  log::info(kLogTarget, "[Performance Test] Audio spec - Sample rate: {}Hz, Channels: {}, Bits: {}", format.sample_rate,
            format.channels, format.bits_per_sample);
  Clip clip{.rate = format.sample_rate};
  const std::uint64_t count = wav->samples.size();
  clip.duration_ms = count * 1000 / (static_cast<std::uint64_t>(format.sample_rate) * format.channels);
  clip.duration_secs = static_cast<double>(clip.duration_ms) / 1000.0;
  log::info(kLogTarget, "[Performance Test] Audio duration: {:.2f}s ({} samples)", clip.duration_secs, count);
  if (format.channels == 2) {
    for (std::size_t i = 0; i < count; i += 2) {
      const std::int32_t right = i + 1 < count ? wav->samples[i + 1] : 0;
      clip.samples.push_back(static_cast<std::int16_t>((wav->samples[i] + right) / 2));
    }
  } else {
    clip.samples = std::move(wav->samples);
  }
  log::info(kLogTarget, "[Performance Test] Final audio samples: {} ({}Hz)", clip.samples.size(), clip.rate);
  return clip;
}

// Waits for the final text of a stream whose audio has ended, until a
// deadline counted from this call; the branch clock runs from `audio_sent`
// until the outcome, before the caller closes.
asio::awaitable<BranchResult> await_stream_text(AsrStream& stream, const StreamTexts& texts, const Clip& clip,
                                                Instant audio_sent) {
  const core::Clock& clock = performance_runtime_clock();
  const std::uint64_t timeout_secs = timeout_secs_for(clip.duration_secs);
  const Instant deadline = clock.now_monotonic() + std::chrono::seconds(timeout_secs);
  for (;;) {
    const auto left = deadline - clock.now_monotonic();
    std::optional<AsrOutcome> outcome;
    if (left > 0ns) {
      auto waited = co_await core::runtime::timeout(left, stream.receive_final_text());
      if (waited) outcome = std::move(*waited);
    }
    const auto branch_time = clock.now_monotonic() - audio_sent;
    if (!outcome) co_return wrapped(fill(texts.timed_out, std::to_string(timeout_secs)));
    if (std::holds_alternative<AsrInterim>(*outcome)) continue;
    if (auto* final_text = std::get_if<AsrFinal>(&*outcome)) co_return Measured{std::move(final_text->text), branch_time};
    if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) co_return wrapped(fill(texts.service_error, refused->message));
    co_return wrapped(fill(texts.failed, std::get<AsrError>(*outcome).message));
  }
}

// The member service's close frame carries no status code.
asio::awaitable<void> close_session(std::unique_ptr<OrvaneMemberAsrClient> client) {
  co_await close_member_asr_client(std::move(client));
}
template <class Client>
asio::awaitable<void> close_session(std::unique_ptr<Client> client) {
  (void)co_await client->close();
}

// A streaming test on an opened (or failed) session: the clip through the
// service's sender, the end of the audio, then the result wait, clocked from
// the moment the audio was sent. A failed send or finish drops the session
// without a close.
template <class Client, class Sender>
asio::awaitable<BranchResult> stream_clip(Result<std::unique_ptr<Client>> connection, Sender send,
                                          const StreamingService& service, const Clip& clip) {
  if (!connection) co_return as_is(fill(service.connect_failed, humanize_cloud_asr_error(connection.error())));
  Client& client = **connection;
  auto sent = co_await send(client, clip.samples, clip.rate);
  if (!sent) co_return as_is(sent.error());
  log::info(kLogTarget, fmt::runtime(service.sent), *sent);
  const Instant audio_sent = performance_runtime_clock().now_monotonic();
  if (!service.finish_failed.empty()) {
    if (auto finished = co_await client.finish_audio(); !finished) {
      co_return as_is(fill(service.finish_failed, humanize_cloud_asr_error(finished.error())));
    }
  }
  BranchResult result = co_await await_stream_text(client, service.wait, clip, audio_sent);
  co_await close_session(std::move(*connection));
  co_return result;
}

// Set and not blank: the trimmed text.
std::optional<std::string> trimmed_setting(const std::optional<std::string>& value) {
  if (!non_blank(value)) return std::nullopt;
  return std::string(core::trim_white_space(*value));
}

std::vector<std::string> dictionary_terms(const PerformanceTestEnv& env) {
  std::vector<std::string> terms;
  for (const config::DictionaryEntry& entry : env.dictionary) terms.push_back(entry.term);
  return terms;
}

asio::awaitable<BranchResult> run_member(const config::AppConfig& config, const PerformanceTestEnv& env, const Clip& clip) {
  if (!env.login_token) {
    if (env.emit_auth_expired) env.emit_auth_expired();
    co_return as_is("需要登录");
  }
  MemberConnect connect{.model = member_asr_model_or_default(config.asr.orvane_member), .login_token = *env.login_token};
  auto connection = co_await member_asr_connect(std::move(connect));
  Result<std::unique_ptr<OrvaneMemberAsrClient>> client = fail("");
  if (connection) client = std::make_unique<OrvaneMemberAsrClient>(std::move(*connection));
  else client = fail(connection.error());
  co_return co_await stream_clip(std::move(client), &send_audio_chunked, kMember, clip);
}

// The services reached with an API key: without one (blank counts as none)
// nothing is sent; with it, trimmed, the session is opened and the clip streamed.
template <class Connect, class Opener, class Sender>
asio::awaitable<BranchResult> stream_with_key(const std::optional<std::string>& api_key, Connect connect, Opener open,
                                              Sender send, const StreamingService& service, const Clip& clip) {
  auto key = trimmed_setting(api_key);
  if (!key) co_return as_is(std::string(service.missing_key));
  connect.api_key = std::move(*key);
  auto client = co_await open(std::move(connect));
  co_return co_await stream_clip(std::move(client), send, service, clip);
}

asio::awaitable<BranchResult> run_soniox(const config::AppConfig& config, const Clip& clip) {
  const config::SonioxAsrConfig& section = config.asr.soniox;
  SonioxConnect connect{.language = config.language,
                        .endpoint = soniox_endpoint(section.endpoint),
                        .model = std::string(core::trim_white_space(section.model))};
  co_return co_await stream_with_key(section.api_key, std::move(connect), &soniox_asr_connect,
                                     &send_audio_realtime_pace_soniox, kSoniox, clip);
}

asio::awaitable<BranchResult> run_elevenlabs_realtime(const config::AppConfig& config, const PerformanceTestEnv& env,
                                                      const Clip& clip) {
  const config::ElevenLabsAsrConfig& section = config.asr.elevenlabs;
  ElevenLabsConnect connect{.language = config.language,
                            .endpoint = section.endpoint.value_or(""),
                            .model = std::string(kElevenLabsRealtimeModel),
                            .hotwords = dictionary_terms(env)};
  co_return co_await stream_with_key(section.api_key, std::move(connect), &elevenlabs_asr_connect,
                                     &send_audio_realtime_pace_elevenlabs, kElevenLabs, clip);
}

asio::awaitable<BranchResult> run_openai_realtime(const config::AppConfig& config, const Clip& clip) {
  const config::OpenAiRealtimeAsrConfig& section = config.asr.openai_realtime;
  OpenAiRealtimeConnect connect{.language = config.language,
                                .endpoint = section.endpoint.value_or(""),
                                .model = std::string(core::trim_white_space(section.model))};
  co_return co_await stream_with_key(section.api_key, std::move(connect), &openai_realtime_asr_connect,
                                     &send_audio_realtime_pace_openai, kOpenAiRealtime, clip);
}

// The branch clock covers the preparation and the whole transcription.
asio::awaitable<BranchResult> finish_batch(Result<std::string> text, const BatchTexts& texts, Instant started) {
  const auto branch_time = performance_runtime_clock().now_monotonic() - started;
  if (!text) {
    std::string message = fill(texts.failed, humanize_cloud_asr_error(text.error()));
    co_return texts.wrapped ? wrapped(std::move(message)) : as_is(std::move(message));
  }
  co_return Measured{std::move(*text), branch_time};
}

asio::awaitable<BranchResult> run_registry_batch(BatchTranscriber transcriber, BatchTranscription request,
                                                 const BatchTexts& texts, Instant started) {
  auto transcript = co_await transcriber(std::move(request));
  Result<std::string> text = transcript ? Result<std::string>(std::move(transcript->text)) : fail(transcript.error());
  co_return co_await finish_batch(std::move(text), texts, started);
}

asio::awaitable<BranchResult> run_cloud(const config::AppConfig& config, const PerformanceTestEnv& env, const Clip& clip) {
  const std::string& provider = config.asr.provider;
  const Instant started = performance_runtime_clock().now_monotonic();
  BatchTranscription batch{.provider_id = provider,
                           .asr = config.asr,
                           .language = config.language,
                           .samples = clip.samples,
                           .sample_rate = clip.rate,
                           .dictionary = env.dictionary};
  if (provider == "orvane_member") co_return co_await run_member(config, env, clip);
  if (provider == "soniox") co_return co_await run_soniox(config, clip);
  if (provider == "openai_realtime") co_return co_await run_openai_realtime(config, clip);
  if (provider == "elevenlabs") {
    // Only the realtime model streams; any other goes to the HTTP upload,
    // which checks the key itself.
    const std::string_view model = core::trim_white_space(config.asr.elevenlabs.model);
    if (!model.empty() && model != kElevenLabsRealtimeModel) {
      co_return co_await run_registry_batch(&transcribe_elevenlabs_http, std::move(batch), kElevenLabsTexts, started);
    }
    co_return co_await run_elevenlabs_realtime(config, env, clip);
  }
  if (provider == "aliyun_qwen") {
    if (!non_blank(config.asr.aliyun.api_key)) co_return as_is("阿里云 API Key 未配置");
    co_return co_await run_registry_batch(&transcribe_batch_aliyun_request, std::move(batch), kAliyunTexts, started);
  }
  if (provider == "volcengine") {
    if (auto checked = volcengine_asr_credentials_for(config.asr.volcengine); !checked) co_return as_is(checked.error());
    co_return co_await run_registry_batch(&transcribe_batch_volcengine, std::move(batch), kVolcengineTexts, started);
  }
  if (provider == "stepfun") {
    co_return co_await run_registry_batch(&transcribe_batch_stepfun, std::move(batch), kStepFunTexts, started);
  }
  if (provider == "mimo") {
    auto text = co_await transcribe_batch_mimo(config.language, clip.samples, config.asr.mimo, clip.rate);
    co_return co_await finish_batch(std::move(text), kMimoTexts, started);
  }
  // What the cloud list leaves: a custom provider's id.
  auto entry = std::ranges::find(config.asr.custom_providers, provider, &config::CustomAsrProviderConfig::id);
  if (entry == config.asr.custom_providers.end()) co_return as_is("自定义语音识别服务商不存在，请重新选择");
  auto text = co_await transcribe_batch_custom_openai(config.language, clip.samples, *entry, clip.rate);
  co_return co_await finish_batch(std::move(text), kCustomTexts, started);
}

std::string debug_optional(const std::optional<std::string>& value) {
  return value ? "Some(" + core::debug_quoted(*value) + ")" : "None";
}

asio::awaitable<BranchResult> run_local(const config::AppConfig& config, const PerformanceTestEnv& env, const Clip& clip) {
  log::info(kLogTarget, "[Performance Test] Using local ONNX ASR");
  local::LocalAsrRequest request = local::new_local_asr_request(config.language, "sensevoice-small");
  log::debug(kLogTarget, "[Performance Test] Using model: {}, language: {}", debug_optional(request.model),
             debug_optional(request.language));
  if (!env.models) co_return as_is("Failed to start ASR stream: 本地语音模型未加载");
  auto opened = co_await local::load_local_recognizer(*env.models, std::move(request));
  if (!opened) co_return as_is("Failed to start ASR stream: " + opened.error());
  AsrStream& stream = **opened;
  if (auto sent = co_await stream.send_audio(clip.samples); !sent) co_return as_is("Failed to send audio data: " + sent.error());
  const std::uint64_t timeout_secs = timeout_secs_for(clip.duration_secs);
  auto waited = co_await core::runtime::timeout(std::chrono::seconds(timeout_secs), stream.receive_final_text());
  (void)co_await stream.close();
  if (!waited) co_return wrapped(fmt::format("Transcription timed out after {}s", timeout_secs));
  AsrOutcome& outcome = *waited;
  if (auto* interim = std::get_if<AsrInterim>(&outcome)) co_return Measured{std::move(interim->text)};
  if (auto* final_text = std::get_if<AsrFinal>(&outcome)) co_return Measured{std::move(final_text->text)};
  if (auto* refused = std::get_if<AsrServiceFailure>(&outcome)) co_return wrapped("ASR error: " + refused->message);
  co_return wrapped("Transcription failed: " + std::get<AsrError>(outcome).message);
}

}  // namespace

std::string write_asr_performance_result(const AsrPerformanceResult& result) {
  const nlohmann::ordered_json value = {{"success", result.success},
                                        {"transcription_text", result.transcription_text},
                                        {"audio_duration_secs", result.audio_duration_secs},
                                        {"transcription_time_secs", result.transcription_time_secs},
                                        {"speed_multiplier", result.speed_multiplier}};
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

asio::awaitable<Result<std::string>> test_asr_performance(config::AppConfig config, PerformanceTestEnv env) {
  log::info(kLogTarget, "[Performance Test] Starting ASR performance test");
  auto clip = read_clip();
  if (!clip) co_return fail(clip.error());
  const core::Clock& clock = performance_runtime_clock();
  const Instant started = clock.now_monotonic();
  BranchResult branch;
  if (is_cloud(config.asr.provider)) {
    log::info(kLogTarget, "[Performance Test] Using cloud ASR ({})", config.asr.provider);
    branch = co_await run_cloud(config, env, *clip);
  } else {
    branch = co_await run_local(config, env, *clip);
  }
  const auto elapsed = branch && branch->branch_time ? *branch->branch_time : clock.now_monotonic() - started;
  const auto elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  const double ratio = static_cast<double>(elapsed_ms) / static_cast<double>(clip->duration_ms);
  if (!branch) {
    if (!branch.error().wrapped) co_return fail(std::move(branch.error().message));
    log::warn(kLogTarget, "[Performance Test] Failed: {}", branch.error().message);
    co_return fail("测试失败：" + branch.error().message);
  }
  const double seconds = static_cast<double>(elapsed_ms) / 1000.0;
  log::info(kLogTarget, "[Performance Test] Success - Duration: {:.2f}s, Transcription time: {:.2f}s, RTF: {:.3f}",
            clip->duration_secs, seconds, ratio);
  co_return write_asr_performance_result({.transcription_text = std::move(branch->text),
                                          .audio_duration_secs = clip->duration_secs,
                                          .transcription_time_secs = seconds,
                                          .speed_multiplier = ratio > 0 ? 1.0 / ratio : 0.0});
}

}  // namespace orvane::asr::cloud
