#include "dictation/retry/retry_transcription.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "asr/asr_user_error.h"
#include "asr/speech_preflight.h"
#include "audio/pcm/resample.h"
#include "audio/pcm/wav.h"
#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "net/error_redaction.h"
#include "dictation/pipeline/recognizers.h"
#include "dictation/result/session_state.h"
#include "dictation/shaping/text_shaping.h"
#include "history/activity_claim.h"
#include "history/error_records.h"
#include "history/history_events.h"
#include "history/live_store.h"
#include "history/store.h"
#include "history/voice_input_commit.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace {

namespace fs = std::filesystem;
using Instant = std::chrono::steady_clock::time_point;

struct Recognized {
  std::string text;
  std::optional<std::uint64_t> model_ms;
  std::optional<asr::AsrCorrection> correction;
};

// The speech service a retry uses now, or why it cannot. The account's
// service also needs the login token.
std::expected<asr::ResolvedAsrProvider, asr::AsrUserError> check_speech_plan(const config::AppConfig& config,
                                                                             const state::AppState* state) {
  auto plan = asr::check_asr_provider_config(*config.asr);
  if (!plan || !plan->provider->needs_login) return plan;
  auto token = state ? state->auth_token->get() : std::nullopt;
  if (!token || core::trim_white_space(*token).empty()) {
    return std::unexpected(asr::config_invalid_error("请先登录后使用会员语音识别"));
  }
  return plan;
}

// A path inside "recordings" of the configuration directory; anything else
// (absolute, "..", a link leading out) is refused.
Result<fs::path> recording_path(const fs::path& config_dir, const std::string& audio_file) {
  const fs::path relative(audio_file);
  std::error_code error;
  const fs::path recordings = fs::weakly_canonical(config_dir / history::kRecordingsDir, error);
  const fs::path resolved = fs::weakly_canonical(config_dir / relative, error);
  const auto [end, rest] = std::mismatch(recordings.begin(), recordings.end(), resolved.begin(), resolved.end());
  if (relative.is_absolute() || error || end != recordings.end() || rest == resolved.end())
    return fail("Audio file is outside the recordings folder: " + audio_file);
  return resolved;
}

boost::asio::awaitable<Result<Recognized>> recognize_locally(DictationServices& services,
                                                             const config::AppConfig& config,
                                                             std::vector<std::int16_t> samples,
                                                             std::uint32_t rate) {
  if (rate != 48000) samples = audio::resample_linear_i16(samples, rate, 48000);
  auto stream = co_await services.recognizers.open_local(
      asr::local::new_local_asr_request(config.language, asr::local::kDefaultModelType));
  if (!stream) co_return fail("Failed to start ASR: " + stream.error());
  Result<Recognized> result = fail("");
  if (auto sent = co_await (*stream)->send_audio(samples); !sent) {
    result = fail("Failed to send audio: " + sent.error());
  } else if (auto flushed = co_await (*stream)->finish_audio(); !flushed) {
    result = fail("Failed to flush audio: " + flushed.error());
  } else {
    const auto limit = std::chrono::seconds(std::max<std::uint64_t>(60, 2 * (samples.size() / 48000)));
    auto outcome = co_await core::runtime::timeout(limit, (*stream)->receive_final_text());
    if (!outcome) {
      result = fail("ASR timeout");
    } else if (const auto* error = std::get_if<asr::AsrError>(&*outcome)) {
      result = fail(error->message);
    } else if (const auto* failure = std::get_if<asr::AsrServiceFailure>(&*outcome)) {
      result = fail(failure->message);
    } else if (std::holds_alternative<asr::AsrInterim>(*outcome)) {
      result = fail("Unexpected ASR result");
    } else {
      result = Recognized{std::get<asr::AsrFinal>(*outcome).text, std::nullopt, std::nullopt};
    }
  }
  (void)co_await (*stream)->close();
  co_return result;
}

// Writes the update and tells every window; the write's error is the command's.
boost::asio::awaitable<Result<void>> write_record(DictationServices& services, history::CommitUpdate update,
                                                  std::string id) {
  auto job = [update = std::move(update), id = std::move(id)] { return history::update_transcription_record(update, id); };
  auto written = co_await core::runtime::spawn_blocking(std::move(job));
  if (!written) co_return fail(written.error());
  log::info(kLogTarget, "[RetryTranscription] Record updated successfully");
  history::emit_record_event(&services.events, history::kTranscriptionUpdated, *written);
  co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> fail_retry(DictationServices& services, const history::TranscriptionRecord& record,
                                                asr::AsrUserError failure) {
  log::warn(kLogTarget, "[RetryTranscription] Failed for record {}: category={}, notify_type={}, message={}",
            record.id, asr::asr_error_kind_name(failure.kind), failure.event, failure.message);
  const bool microphone = failure.event == "microphone-error";
  std::optional<std::string> detail;
  if (!microphone) detail = nlohmann::json{{"recordId", ""}, {"errorMessage", failure.message}}.dump();
  if (auto shown = co_await services.ui.present_notification(microphone ? "microphone-error" : "asr-error", detail);
      !shown) {
    log::warn(kLogTarget, "[RetryTranscription] Failed to show retry notification (type={}): {}", failure.event,
              shown.error());
  }
  if (record.status == "success") co_return fail(failure.message);
  history::CommitUpdate update;
  update.text = "转写失败: " + failure.message;
  update.status = "error";
  update.error_message = failure.message;
  co_return co_await write_record(services, std::move(update), record.id);
}

// The record to retry and its recording, as read from disk.
struct RetryInput {
  history::TranscriptionRecord record;
  audio::WavAudio wav;
};

// Reads the history and the WAV file (a blocking-pool job).
Result<RetryInput> read_retry_input(const std::string& record_id) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  auto record = history::existing_history_record(*config_dir, record_id);
  if (!record) return fail(record.error());

  auto audio_path = recording_path(*config_dir, record->audio_file);
  if (!audio_path) return fail(audio_path.error());
  std::error_code exists_error;
  if (!fs::exists(*audio_path, exists_error)) return fail("Audio file not found: " + record->audio_file);
  auto bytes = core::read_file_bytes(*audio_path);
  if (!bytes) return fail("Failed to read audio file: " + bytes.error().message());
  auto wav = audio::read_wav_i16(*bytes);
  if (!wav) return fail("Failed to parse WAV: " + wav.error());
  return RetryInput{std::move(*record), std::move(*wav)};
}

boost::asio::awaitable<Result<void>> run_retry(DictationServices& services, const std::string& record_id) {
  log::info(kLogTarget, "[RetryTranscription] Starting retry for record: {}", record_id);
  auto read = [record_id] { return read_retry_input(record_id); };
  auto input = co_await core::runtime::spawn_blocking(std::move(read));
  if (!input) co_return fail(input.error());
  history::TranscriptionRecord& record = input->record;
  audio::WavAudio& wav = input->wav;
  const std::uint32_t rate = wav.wav_format.sample_rate;
  log::info(kLogTarget, "[RetryTranscription] Loaded {} samples at {}Hz", wav.samples.size(), rate);

  state::AppState* state = services.state.get();
  const config::AppConfig config = state ? state::current_app_config(*state) : config::default_app_config();
  const auto dictionary = state ? state->dictionary->get() : std::vector<config::DictionaryEntry>{};
  const bool will_correct = services.corrector.runs_for(config, kRetrySource);
  const auto [asr_provider, asr_model] = recording::current_asr_model_name(config);
  const bool correction_on = ai_correction_switched_on(config);
  const std::string correction_label =
      correction_on && config.ai && config.ai->correction && config.ai->correction->provider
          ? *config.ai->correction->provider
          : "disabled";
  const Instant t0 = services.clock.now_monotonic();

  if (state) (void)co_await state->auth_token->get_restored();  // a start-up may still be reading the session
  auto plan = check_speech_plan(config, state);
  if (!plan) {
    log::info(kLogTarget,
              "[RetryTranscription] Plan failed: record_id={}, requested_asr_provider={}, ai_correction_provider={}, "
              "will_run_ai_correction={}, failure_category={}",
              record_id, config::asr_provider_id(config), correction_label, will_correct, asr::asr_error_kind_name(plan.error().kind));
    co_return co_await fail_retry(services, record, std::move(plan.error()));
  }
  log::info(kLogTarget,
            "[RetryTranscription] Plan: record_id={}, asr_provider={}, ai_correction_provider={}, "
            "will_run_ai_correction={}",
            record_id, plan->provider->name, correction_label, will_correct);
  if (auto silent = asr::detect_silent_microphone(wav.samples)) {
    co_return co_await fail_retry(services, record, std::move(*silent));
  }

  Result<Recognized> recognized = fail("");
  if (plan->provider->location == asr::SpeechLocation::device) {
    recognized = co_await recognize_locally(services, config, std::move(wav.samples), rate);
  } else {
    auto transcript = co_await services.recognizers.transcribe_cloud(config, plan->id, wav.samples, rate, dictionary, kRetrySource);
    if (transcript) {
      recognized = Recognized{std::move(transcript->text), transcript->model_ms, std::move(transcript->correction)};
    } else {
      recognized = fail(net::redact_provider_error(transcript.error()));
    }
  }
  if (!recognized) {
    std::string message(core::trim_white_space(recognized.error()));
    co_return co_await fail_retry(services, record, asr::classify_asr_transport_error(std::move(message)));
  }

  const std::uint64_t asr_duration_ms = recognized->model_ms.value_or(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.now_monotonic() - t0).count()));
  log::info(kLogTarget, "[RetryTranscription] ASR Success: {} chars", core::count_chars(recognized->text));
  const std::string raw_text = recognized->correction ? recognized->correction->original : recognized->text;
  history::CommitUpdate update;
  if (recognized->correction) {
    update.ai_corrected_text = recognized->correction->corrected;
    update.ai_duration_ms = recognized->model_ms;
    update.ai_model = "orvane-flash";
  }
  UserRulesResult rules = apply_user_rules(recognized->text, config, RulesLog::retry);
  std::string working = rules.working_text;

  const bool has_text = !core::trim_white_space(working).empty();
  log::info(kLogTarget, "[RetryTranscription] AI correction enabled: {}, has_text={}", will_correct, has_text);
  if (will_correct && !has_text) log::info(kLogTarget, "[RetryTranscription] Skipping AI correction for empty ASR text");
  if (will_correct && has_text) {
    CorrectionAnswer answer = co_await services.corrector.correct(working, config, std::nullopt, "RetryTranscription");
    if (answer.succeeded) {
      log::info(kLogTarget, "[RetryTranscription] {}AI correction success: {} -> {} chars",
                answer.organise_route ? "Member " : "", core::count_chars(working), core::count_chars(answer.text));
      working = std::move(answer.text);
      update.ai_corrected_text = working;
      update.ai_token_usage = answer.token_usage;
      update.ai_model = answer.model;
      update.ai_duration_ms = answer.organise_route ? answer.duration_ms
                                                    : std::optional<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          services.clock.now_monotonic() - t0).count());
    } else {
      if (answer.organise_route) {
        log::warn(kLogTarget, "[RetryTranscription] Member AI correction failed, using original: {}", answer.error);
      } else {
        log::warn(kLogTarget, "[RetryTranscription] AI correction failed, using original text");
        update.ai_token_usage = answer.token_usage;
      }
    }
  }

  const std::string final_text = shape_output(std::move(working), config);
  if (update.ai_corrected_text) update.ai_corrected_text = final_text;
  const bool unchanged = !recognized->correction && !correction_on &&
                         !config.text_normalization_enabled.value_or(false) && final_text == raw_text;
  if (!unchanged) update.original_text = raw_text;
  update.normalized_text = rules.normalized_text;
  update.asr_provider = asr_provider;
  update.asr_model = asr_model;
  update.asr_duration_ms = asr_duration_ms;
  if (core::trim_white_space(final_text).empty()) {
    update.status = "empty";
    update.text = std::string(history::kNoTextNotice);
    update.error_message = std::string(history::kNoTextNotice);
  } else {
    update.status = "success";
    update.text = final_text;
  }
  co_return co_await write_record(services, std::move(update), record_id);
}

}  // namespace

boost::asio::awaitable<Result<void>> retry_transcription_task(DictationServices& services, std::string record_id) {
  recording::RecordingState* recording = services.recording.get();
  std::unique_ptr<history::ActivityClaim> claim;
  if (recording) {
    constexpr const char* kRefused = "历史清理进行中，请稍后重试";
    if (recording->recording_maintenance_active()) co_return fail(kRefused);
    claim = recording->claim_history_job();
    // A clean-up that began between the two reads keeps the retry out.
    if (recording->recording_maintenance_active()) co_return fail(kRefused);
  }
  co_return co_await run_retry(services, record_id);
}

}  // namespace orvane::dictation
