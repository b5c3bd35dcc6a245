#include "dictation/pipeline/batch_pipeline.h"

#include <algorithm>

#include "asr/asr_user_error.h"
#include "asr/speech_providers.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/pipeline/asr_error_card.h"
#include "net/error_redaction.h"
#include "dictation/pipeline/local_chunks.h"
#include "dictation/pipeline/recognizers.h"
#include "dictation/result/protected_records.h"
#include "dictation/result/result_handler.h"
#include "dictation/result/session_state.h"
#include "history/error_records.h"
#include "history/history_events.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace {

using Instant = std::chrono::steady_clock::time_point;

bool has_login_token(const state::AppState* state) {
  auto token = state ? state->auth_token->get() : std::nullopt;
  return token && !token->empty();
}

// Whether the provider runs in the cloud, and then whether it has what it
// needs. An id no service answers to is recognised locally.
enum class Route { local, cloud, missing_credentials };

Route route_for(const asr::SpeechProvider* provider, const config::AppConfig& config, const state::AppState* state) {
  if (!provider || provider->location == asr::SpeechLocation::device) return Route::local;
  if (provider->needs_login && !has_login_token(state)) return Route::missing_credentials;
  return asr::missing_speech_settings(*provider, *config.asr) ? Route::missing_credentials : Route::cloud;
}

double seconds_since(Instant start, const core::Clock& clock) {
  return std::chrono::duration<double>(clock.now_monotonic() - start).count();
}

// A failed recognition: the pending protected record, or a new error record
// with the audio, keeps it for a retry. The id of that record; empty when
// none could be saved.
boost::asio::awaitable<std::string> keep_failed_recording(DictationServices& services,
                                                          const recording::BatchAsrInput& input, std::string message) {
  if (auto pending = take_pending_protected_record_id(services.recording.get())) {
    auto [provider, model] = recording::current_asr_model_name(input.config);
    auto as_error = error_finalization(message, provider, model);
    co_await finalize_voice_record(services, *pending, std::move(as_error));
    co_return *pending;
  }
  auto saved = co_await history::save_error_transcription_task(input.samples, message,
                                                               recording_focus_info(services.recording.get()));
  if (!saved) co_return std::string();
  history::emit_record_event(main_window_events(services), history::kTranscriptionAdded, *saved);
  co_return saved->id;
}

void end_failed_dictation(DictationServices& services) {
  if (!ends_processing(services.recording.get())) return;
  return_interface_to_idle(services);
}

boost::asio::awaitable<void> record_failure(DictationServices& services, const recording::BatchAsrInput& input,
                                            std::string message) {
  (void)co_await keep_failed_recording(services, input, std::move(message));
  end_failed_dictation(services);
}

AsrResult hand_off(const recording::BatchAsrInput& input, asr::AsrOutcome outcome, Instant reference_instant) {
  AsrResult result;
  result.outcome = std::move(outcome);
  result.reference_instant = reference_instant;
  result.samples = input.samples;
  result.trigger_source = input.trigger_source;
  result.latency = input.latency;
  return result;
}

boost::asio::awaitable<void> run_cloud(DictationServices& services, const recording::BatchAsrInput& input,
                                       const asr::SpeechProvider& service, std::uint32_t audio_secs) {
  const std::string provider = config::asr_provider_id(input.config);
  const Instant reference_instant = services.clock.now_monotonic();
  Result<CloudTranscript> transcript = fail("需要登录");
  if (service.needs_login && !has_login_token(services.state.get())) {
    (void)core::emit_event_unit(services.events, "auth-expired");
  } else {
    transcript = co_await services.recognizers.transcribe_cloud(input.config, provider, input.samples, 48000,
                                                                input.dictionary, input.trigger_source);
  }
  if (transcript) {
    log::info(kLogTarget, "[CloudASR] Transcription took {:.2f}s for {}s audio (provider: {})",
              seconds_since(reference_instant, services.clock), audio_secs, provider);
    AsrResult result = hand_off(input, asr::AsrFinal{transcript->text}, reference_instant);
    result.model_ms = transcript->model_ms;
    result.stream_correction = transcript->correction;
    result.asr_session_id = transcript->session_id;
    co_await handle_asr_result(services, std::move(result));
    co_return;
  }
  const std::string failure = net::redact_provider_error(transcript.error());
  log::error(kLogTarget, "[CloudASR] Transcription failed: {}", failure);
  const std::string message = "云端转写失败: " + std::string(core::trim_white_space(failure));
  if (service.needs_login && failure.starts_with("AUTH_EXPIRED:")) {
    (void)core::emit_event_unit(services.events, "auth-expired");
    auto [asr_provider, asr_model] = recording::current_asr_model_name(input.config);
    auto as_error = error_finalization(message, asr_provider, asr_model);
    co_await finalize_protected_voice_record(services, std::move(as_error));
    if (ends_processing(services.recording.get())) return_interface_to_idle(services);
    co_return;
  }
  services.recognizers.diagnose_network(provider, failure);
  // The same card as a failed streaming dictation: a recording that gave
  // nothing says so, and offers its record for a retry.
  const std::string record_id = co_await keep_failed_recording(services, input, message);
  co_await show_asr_error_card(services, "[CloudASR]", record_id, message);
  end_failed_dictation(services);
}

boost::asio::awaitable<Result<void>> run_local_single_pass(DictationServices& services, const recording::BatchAsrInput& input,
                                                          std::uint32_t audio_secs) {
  const Instant reference_instant = services.clock.now_monotonic();
  auto stream = co_await services.recognizers.open_local(
      asr::local::new_local_asr_request(input.config.language, asr::local::kDefaultModelType));
  if (!stream) {
    // Model files that are there but do not load: the user is told, and the
    // recording is kept for a retry, whatever its length.
    log::error(kLogTarget, "ASR transcription failed: the local model did not open: {}", stream.error());
    co_await record_failure(services, input, stream.error());
    if (auto shown = co_await services.ui.present_notification("asr-error", stream.error()); !shown)
      log::error(kLogTarget, "[ASR] Failed to show ASR error notification: {}", shown.error());
    co_return Result<void>{};
  }
  if (auto sent = co_await (*stream)->send_audio(input.samples); !sent) co_return fail(sent.error());

  const auto limit = std::chrono::seconds(std::max<std::uint32_t>(60, 2 * audio_secs));
  auto outcome = co_await core::runtime::timeout(limit, (*stream)->receive_final_text());
  if (!outcome) {
    log::error(kLogTarget, "ASR transcription timed out");
    co_await record_failure(services, input, "转写超时，请重试");
  } else if (const auto* error = std::get_if<asr::AsrError>(&*outcome)) {
    log::error(kLogTarget, "ASR transcription failed: {}", error->message);
    co_await record_failure(services, input, error->message);
  } else {
    log::info(kLogTarget, "Single audio transcription took {:.2f}s for {}s audio",
              seconds_since(reference_instant, services.clock), audio_secs);
    AsrResult result = hand_off(input, std::move(*outcome), reference_instant);
    co_await handle_asr_result(services, std::move(result));
  }
  if (auto closed = co_await (*stream)->close(); !closed) co_return fail(closed.error());
  co_return Result<void>{};
}

}  // namespace

boost::asio::awaitable<Result<void>> run_asr_pipeline(DictationServices& services, recording::BatchAsrInput input) {
  if (input.latency) input.latency->mark("asr_pipeline_started", services.clock.now_monotonic());
  log::info(kLogTarget, "[ASR] Transcribing...");
  const auto audio_secs = static_cast<std::uint32_t>(input.samples.size() / 48000);

  if (asr::detect_silent_microphone(input.samples)) {
    log::info(kLogTarget,
              "[ASR] Hardware-silent input detected before provider request (samples={}, duration_secs={:.1f}); "
              "skipping ASR",
              input.samples.size(), static_cast<double>(input.samples.size()) / 48000.0);
    AsrResult silent = hand_off(input, asr::AsrFinal{}, services.clock.now_monotonic());
    co_await handle_asr_result(services, std::move(silent));
    co_return Result<void>{};
  }

  const asr::SpeechProvider* provider = asr::find_speech_provider(config::asr_provider_id(input.config));
  // The account's service needs the session, which a start-up may still be reading.
  if (provider && provider->needs_login && services.state) (void)co_await services.state->auth_token->get_restored();
  const Route route = route_for(provider, input.config, services.state.get());
  if (route == Route::missing_credentials) {
    log::error(kLogTarget, "[CloudASR] Missing credentials for {}", config::asr_provider_id(input.config));
    auto [provider, model] = recording::current_asr_model_name(input.config);
    auto as_error = error_finalization("语音识别服务未配置或凭证无效，请检查设置。", provider, model);
    co_await finalize_protected_voice_record(services, std::move(as_error));
    if (!ends_processing(services.recording.get())) co_return Result<void>{};
    (void)co_await services.ui.present_notification("asr-error", std::nullopt);
    return_interface_to_idle(services);
    co_return Result<void>{};
  }
  if (route == Route::cloud) {
    co_await run_cloud(services, input, *provider, audio_secs);
    co_return Result<void>{};
  }
  if (audio_secs <= 60) co_return co_await run_local_single_pass(services, input, audio_secs);

  LocalChunksInput chunks{input.config, input.samples, audio_secs};
  auto joined = co_await recognize_local_chunks(services, std::move(chunks));
  AsrResult result = hand_off(input, asr::AsrFinal{std::move(joined.text)}, joined.started);
  co_await handle_asr_result(services, std::move(result));
  co_return Result<void>{};
}

}  // namespace orvane::dictation
