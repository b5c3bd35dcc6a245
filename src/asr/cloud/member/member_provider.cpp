// The maker's account speech service, reached with the login token; it has
// no credential among the settings.
#include "asr/cloud/member/member_batch.h"
#include "asr/cloud/member/member_client.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/session/chunked_replay.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/capture/hotwords.h"
#include "audio/pcm/resample.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

namespace member_provider {
namespace {

// Given by each of the three entry points below when there is no login token, before any request
// is made.
constexpr std::string_view kNeedsLogin = "需要登录";

// The model the records name and a live dictation asks for.
std::string model(const config::AsrConfig& asr) {
  // The default applies only when no model is set; an empty one is returned as it is, the same
  // rule as in member_asr_model_or_default.
  return config::orvane_member_settings(asr).model.value_or("orvane-asr");
}

// Opens a live dictation. The texts are moved out of the opening, which the coroutine owns, while
// the settings behind its asr pointer must stay alive until the model has been read.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  if (!opening.auth_token) co_return fail(std::string(kNeedsLogin));
  cloud::MemberConnect connect{
      .hotwords = std::move(opening.hotwords_json),
      .language = std::move(opening.language),
      .model = cloud::member_asr_model_or_default(config::orvane_member_settings(*opening.asr)),
      .login_token = std::move(*opening.auth_token),
      .correction = std::move(opening.member_correction)};
  auto stream = co_await cloud::member_asr_open_stream(std::move(connect));
  // An expired login keeps its prefix: the pipeline recognises it by that.
  if (!stream && !stream.error().starts_with("AUTH_EXPIRED:")) co_return fail("Orvane云端 ASR 连接失败: " + stream.error());
  // What arrives here is either an open stream or the expired-login error without the prefix put
  // on other failures.
  co_return stream;
}

// Transcribes a finished recording in one go. Both parameters are held by value, so nothing of the
// caller's settings is referenced while the coroutine is suspended.
boost::asio::awaitable<Result<CloudTranscript>> transcribe_recording(config::OrvaneMemberAsrConfig section,
                                                                     BatchTranscription request) {
  if (!request.auth_token) co_return fail(std::string(kNeedsLogin));
  std::vector<std::string> terms;
  // Just the term of each entry goes into the hotword list, in the dictionary's order.
  for (const config::DictionaryEntry& entry : request.dictionary) terms.push_back(entry.term);
  cloud::MemberConnect connect{.hotwords = audio::build_hotword_list(terms),
                               .language = std::move(request.language),
                               .model = cloud::member_asr_model_or_default(section),
                               .login_token = std::move(*request.auth_token),
                               .correction = std::move(request.member_correction)};
  // The audio is converted to 16 kHz and to bytes before the batch call takes over, so that call
  // gets the complete recording at once.
  const std::vector<std::int16_t> samples = audio::resample_linear_i16(request.samples, request.sample_rate, 16000);
  std::string pcm = cloud::pcm_le_bytes(samples);
  auto result = co_await cloud::transcribe_batch_member(std::move(connect), std::move(pcm));
  // Passed on unchanged, so an expired login keeps its prefix here too.
  if (!result) co_return fail(result.error());
  co_return CloudTranscript{.text = std::move(result->text),
                            .model_ms = result->model_ms,
                            .correction = std::move(result->correction),
                            .session_id = std::move(result->session_id)};
}

// Not a coroutine itself: the section is copied into transcribe_recording's frame during this
// call, so the configuration need not outlive it.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  return transcribe_recording(config::orvane_member_settings(asr), std::move(request));
}

// Filled by position, so the texts must stay in the order in which StreamingService declares its
// members. The placeholders take the error text, the sample count or the seconds.
constexpr cloud::StreamingService kSpeedTestWords{
    "", "连接Orvane云端 ASR 失败: {}", "",
    "[Performance Test] Sent member ASR benchmark audio in realtime pace: {} samples at 16kHz",
    {"Orvane云端 ASR 错误: {}", "Orvane云端转写失败: {}", "Orvane云端转写超时 ({}s)"}};

// The login token and the model only: no hotwords, language or correction
// context. The replay ends the audio, and the close frame carries no status.
boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  // The callback may be unset, hence the test before it is called. The run is held by reference
  // and has to outlive the coroutine.
  if (!run.env.login_token) {
    if (run.env.emit_auth_expired) run.env.emit_auth_expired();
    co_return cloud::fails_as_is(std::string(kNeedsLogin));
  }
  cloud::MemberConnect connect{
      .model = cloud::member_asr_model_or_default(config::orvane_member_settings(*run.config.asr)),
      .login_token = *run.env.login_token};
  auto connection = co_await cloud::member_asr_connect(std::move(connect));
  // Starts as a failure just to have a value; one of the two branches replaces it. A failed
  // connect is handed to stream_clip as well instead of returning early, so the outcome is made in
  // one place.
  Result<std::unique_ptr<cloud::OrvaneMemberAsrClient>> client = fail("");
  if (connection) client = std::make_unique<cloud::OrvaneMemberAsrClient>(std::move(*connection));
  else client = fail(connection.error());
  co_return co_await cloud::stream_clip(std::move(client), &cloud::send_audio_chunked, kSpeedTestWords, run.clip,
                                        &cloud::close_member_asr_client);
}

}  // namespace
}  // namespace member_provider

// The extern gives this const object external linkage, without which other sources could not refer
// to it. With constinit it is initialised at compile time, so it is ready before any dynamic
// initialiser runs; new members must keep to constant expressions, such as function pointers and
// lambdas without captures.
extern constinit const SpeechProvider member_speech_provider{
    .listed_at = 0,
    .name = "orvane_member",
    .id = "orvane_member",
    .needs_login = true,
    .streams_with = &streams_always,
    .open_stream = &member_provider::open_stream,
    .transcribe = &member_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return member_provider::model(asr);
    },
    .keep_settings =
        [](const config::AsrConfig& from, config::AsrConfig& into) {
          // Stores the resolved model, so a section with none set is written as "orvane-asr" and
          // no longer follows a later change of the default.
          config::orvane_member_settings(into).model = member_provider::model(from);
        },
    .stream_hints = StreamHints::hotword_list,
    .keepalive = [](const config::AsrConfig&) -> std::optional<cloud::KeepaliveKind> {
      return cloud::KeepaliveKind::OrvaneMember;
    },
    .diagnosis_alias = "member",
    .speed_test = &member_provider::speed_test,
};

}  // namespace orvane::asr
