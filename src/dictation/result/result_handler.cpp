#include "dictation/result/result_handler.h"

#include <algorithm>
#include <variant>

#include "agent/delivery.h"
#include "config/app_config.h"
#include "config/name_tables.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/assistant/assistant_dispatch.h"
#include "dictation/log_target.h"
#include "dictation/output/text_output.h"
#include "dictation/result/history_step.h"
#include "dictation/result/protected_records.h"
#include "dictation/result/session_state.h"
#include "dictation/shaping/text_shaping.h"
#include "history/activity_claim.h"
#include "history/error_records.h"
#include "log/log.h"
#include "recording/text_normalization.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace {

using Instant = std::chrono::steady_clock::time_point;

std::uint64_t elapsed_ms(Instant from, Instant to) {
  return to > from ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count())
                   : 0;
}

std::shared_ptr<history::ActivityClaim> claim_history_job(recording::RecordingState* recording) {
  if (!recording) return nullptr;
  return recording->claim_history_job();
}

void clear_processing_after_error(DictationServices& services) {
  if (services.recording) {
    services.recording->finish_processing();
    log::info(kLogTarget, "[Recording] Cleared is_processing flag after error via try_state");
    return;
  }
  // The recording's state is reached only through the services.
  log::warn(kLogTarget, "⚠️ Could not access AppState via try_state in error handler, attempting state() method");
  log::error(kLogTarget, "❌ Failed to access AppState to clear is_processing flag in error handler!");
}

boost::asio::awaitable<void> handle_failure(DictationServices& services, const AsrResult& result,
                                            std::string message) {
  recording::RecordingState* recording = services.recording.get();
  auto claim = config::is_assistant_trigger_source(result.trigger_source) ? nullptr : claim_history_job(recording);
  log::error(kLogTarget, "❌ ASR error: {}", message);
  clear_processing_after_error(services);

  history::AsrErrorRecord record;
  record.activity_claim = std::move(claim);
  record.main_window_events = main_window_events(services);
  record.error_message = std::move(message);
  record.protected_record_id = take_pending_protected_record_id(recording);
  record.focus_info = recording_focus_info(recording);
  if (!record.protected_record_id)
    record.samples = std::vector<std::int16_t>(result.samples.begin(), result.samples.end());
  record.finalize_protected = [&services](std::string failure, std::string id) -> boost::asio::awaitable<void> {
    auto finalization = error_finalization(std::move(failure), std::nullopt, std::nullopt);
    co_await finalize_voice_record(services, std::move(id), std::move(finalization));
  };
  core::runtime::Runtime::current()->spawn(history::save_asr_error_record(std::move(record)));

  if (is_dictation_session_idle(recording)) return_interface_to_idle(services);
  co_return;
}

boost::asio::awaitable<void> show_no_speech_notification_task(DictationServices& services, std::string device_id,
                                                              bool rebind_device) {
  if (auto shown = co_await services.ui.present_notification("microphone-error", device_id); !shown)
    log::error(kLogTarget, "[ASR] Failed to show no-speech notification: {}", shown.error());
  recording::RecordingState* recording = services.recording.get();
  if (!recording || !recording->recording()) services.ui.move_overlay_offscreen();
  if (rebind_device) force_rebind_if_idle(services.audio_thread.get(), "all_zero_session");
}

// What the final branch measured about the recording.
struct SpeechFacts {
  std::uint64_t asr_duration_ms = 0;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  bool has_audio = false;
  bool all_zero = false;
  float duration_s = 0;
};

boost::asio::awaitable<void> end_without_speech(DictationServices& services, const AsrResult& result,
                                                const SpeechFacts& facts, bool assistant) {
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  auto as_empty = empty_finalization(facts.asr_provider, facts.asr_model, facts.asr_duration_ms);
  const bool had_pending = co_await finalize_protected_voice_record(services, as_empty);
  if (!had_pending && facts.has_audio && !assistant && static_cast<std::uint64_t>(facts.duration_s * 1000) >= 5000) {
    core::runtime::Runtime::current()->spawn(
        create_protected_empty_record(services, std::vector<std::int16_t>(result.samples.begin(), result.samples.end()),
                                      std::move(as_empty)));
  }
  if (recording && !recording->return_to_idle(recording::IdleReason::result_handled)) {
    log::info(kLogTarget, "[IdleGuard] New recording active, skipping stale empty-text idle");
    co_return;
  }
  (void)core::emit_event_str(services.events, "recording-status-changed", "idle");
  if (facts.all_zero) {
    (void)services.ui.position_overlay_at_cursor_monitor();
    std::string device = "system";
    if (state) device = state->config->with([](const config::AppConfig& c) { return c.audio_device.value_or("system"); });
    core::runtime::Runtime::current()->spawn(
        show_no_speech_notification_task(services, std::move(device), facts.duration_s >= 1.0f));
  } else {
    services.ui.move_overlay_offscreen();
  }
}

// Marks the app's own paste or typing as under way, whatever the road, so
// that ESC and the recent-input record leave its keys alone; cleared also
// when the task is aborted.
class InjectingKeys {
 public:
  explicit InjectingKeys(DictationState* state) : state_(state) {
    if (state_) state_->injecting_text->store(true);
  }
  ~InjectingKeys() {
    if (state_) state_->injecting_text->store(false);
  }
  InjectingKeys(const InjectingKeys&) = delete;
  InjectingKeys& operator=(const InjectingKeys&) = delete;

 private:
  DictationState* state_;
};

// The dictation road from the correction decision to the history.
boost::asio::awaitable<void> run_dictation_road(DictationServices& services, const AsrResult& result,
                                                const std::string& transcript, const SpeechFacts& facts,
                                                std::shared_ptr<history::ActivityClaim> claim) {
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  history::VoiceInputLatencySink* latency = result.latency.get();
  std::optional<config::AppConfig> config;
  if (state) config = state::current_app_config(*state);

  const bool correction = config && services.corrector.runs_for(*config, result.trigger_source);
  if (!correction) log::info(kLogTarget, "[AI Correction] Disabled, injecting directly");
  const std::string original_text = result.stream_correction ? result.stream_correction->original : transcript;
  (void)core::emit_event_to_window(services.events, "main", "transcription-saved", transcript);

  const Instant before_delay = services.clock.now_monotonic();
  // Keyboard triggers other than press-and-hold may still have keys down.
  if (const int delay = agent::paste_settle_delay_ms(result.trigger_source); delay > 0)
    co_await core::runtime::sleep(std::chrono::milliseconds(delay));
  if (latency) latency->phase("alt_key_release_delay_completed", before_delay);

  UserRulesResult rules = config ? apply_user_rules(transcript, *config) : UserRulesResult{transcript, std::nullopt};
  const bool use_direct_input = config && config->use_direct_input.value_or(false);
  const bool keep_on_clipboard = config && config->save_transcription_to_clipboard.value_or(false);
  const std::optional<std::string> protected_id =
      recording ? recording->pending_voice_input_record_id() : std::optional<std::string>();

  HistoryValues values;
  values.original_text = original_text;
  values.normalized_text = rules.normalized_text;
  values.asr_provider = facts.asr_provider;
  values.asr_model = facts.asr_model;
  values.asr_duration_ms = facts.asr_duration_ms;
  values.focus_info = recording_focus_info(recording);
  values.protected_record_id = protected_id;
  values.rules_enabled = config && config->text_normalization_enabled.value_or(false);
  values.correction_ran = correction;
  values.stream_corrected = result.stream_correction.has_value();
  if (result.stream_correction) values.ai_corrected_text = result.stream_correction->corrected;
  values.ai_duration_ms = result.model_ms;
  if (result.model_ms || result.stream_correction) values.ai_model = "orvane-flash";

  if (core::trim_white_space(rules.working_text).empty()) {
    log::info(kLogTarget, "[ASR] Text is empty after normalization, skipping injection");
    auto as_empty = empty_finalization(facts.asr_provider, facts.asr_model, facts.asr_duration_ms);
    co_await finalize_protected_voice_record(services, std::move(as_empty));
    finish_processing_ui(services, latency);
    co_return;
  }

  auto shape = [&](std::string text) {
    return config ? shape_output(std::move(text), *config) : recording::apply_builtin_text_normalization(std::move(text));
  };
  std::string final_text;
  bool organise_route = false;
  if (!correction) {
    final_text = shape(rules.working_text);
  } else {
    log::info(kLogTarget, "[AI Correction] Text has {} chars, calling AI", core::count_chars(rules.working_text));
    CorrectionAnswer answer = co_await services.corrector.correct(rules.working_text, *config, result.asr_session_id, "AI Correction");
    organise_route = answer.organise_route;
    if (!organise_route) values.ai_token_usage = answer.token_usage;
    if (answer.succeeded) {
      final_text = shape(std::move(answer.text));
      values.ai_corrected_text = final_text;
      values.ai_duration_ms =
          organise_route ? answer.duration_ms : elapsed_ms(result.reference_instant, services.clock.now_monotonic());
      values.ai_model = answer.model;
      if (organise_route) values.ai_token_usage = answer.token_usage;
      if (services.correction_succeeded) services.correction_succeeded(answer.model, values.ai_duration_ms.value_or(0));
    } else {
      if (organise_route) {
        log::warn(kLogTarget, "[AI Correction] OrvaneMember failed: {}, using original", answer.error);
      } else {
        log::warn(kLogTarget, "[AI Correction] AI call failed, pasting original text");
      }
      final_text = shape(rules.working_text);
    }
    if (!organise_route) log::info(kLogTarget, "[AI Correction] Pasting final text: *** ({} chars)", core::count_chars(final_text));
  }

  const InjectingKeys injecting(services.dictation_state.get());
  // Processing ends here, so the user may start the next recording while
  // the paste waits to restore the clipboard. That start aborts the
  // previous dictation's task; this one lets go of its handle first, so it
  // still delivers and records the text.
  if (recording) (void)recording->take_asr_task();
  finish_processing_ui(services, latency);
  auto deliver = [&services, text = final_text, use_clipboard = !use_direct_input, restore = !keep_on_clipboard,
                  latency = result.latency] {
    return services.output.insert_text_with_phase_marks(text, use_clipboard, restore, latency.get());
  };
  Result<void> delivered = co_await core::runtime::spawn_blocking(std::move(deliver));
  const std::size_t chars = core::count_chars(final_text);
  if (delivered) {
    if (!organise_route) log::info(kLogTarget, "[Inject] Success: *** ({} chars)", chars);
    if (services.note_capture_trigger) {
      services.note_capture_trigger(saved_recording_focus_target(recording), "voice_input_paste");
    }
  } else if (!correction) {
    log::error(kLogTarget, "❌ [Inject] Failed: {}", delivered.error());
  } else if (organise_route) {
    log::error(kLogTarget, "❌ [Inject] Paste failed: {}", delivered.error());
  } else {
    log::error(kLogTarget, "[Inject] Paste failed: {}", delivered.error());
  }

  values.final_text = std::move(final_text);
  co_await commit_dictation_history(services, std::move(values), result.samples, result.latency, std::move(claim));
}

}  // namespace

boost::asio::awaitable<void> handle_asr_result(DictationServices& services, AsrResult result) {
  if (const auto* interim = std::get_if<asr::AsrInterim>(&result.outcome)) {
    emit_to_overlay(services, "status-change", "processing");
    emit_to_overlay(services, "partial-text", interim->text);
    co_return;
  }
  if (const auto* failure = std::get_if<asr::AsrServiceFailure>(&result.outcome)) {
    co_await handle_failure(services, result, failure->message);
    co_return;
  }
  if (const auto* error = std::get_if<asr::AsrError>(&result.outcome)) {
    co_await handle_failure(services, result, error->message);
    co_return;
  }
  std::string transcript = std::get<asr::AsrFinal>(result.outcome).text;

  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  const bool assistant = config::is_assistant_trigger_source(result.trigger_source);
  auto claim = assistant ? nullptr : claim_history_job(recording);
  history::VoiceInputLatencySink* latency = result.latency.get();
  if (latency) latency->mark("asr_result_handler_started", services.clock.now_monotonic());

  SpeechFacts facts;
  facts.asr_duration_ms = elapsed_ms(result.reference_instant, services.clock.now_monotonic());
  std::tie(facts.asr_provider, facts.asr_model) = current_asr_selection(state);
  const std::size_t text_chars = core::count_chars(core::trim_white_space(transcript));
  facts.has_audio = !result.samples.empty();
  facts.all_zero = facts.has_audio && std::all_of(result.samples.begin(), result.samples.end(),
                                                  [](std::int16_t sample) { return sample == 0; });
  facts.duration_s = static_cast<float>(static_cast<double>(result.samples.size()) / 48000.0);

  if (!facts.has_audio) {
    log::info(kLogTarget, "[ASR] No audio data, skipping");
    co_await end_without_speech(services, result, facts, assistant);
    co_return;
  }
  bool assistant_defaulted = false;
  if (text_chars <= 1 && assistant && (facts.duration_s <= 1.0f || !facts.all_zero)) {
    const std::size_t command_chars = core::count_chars(kDefaultAssistantCommand);
    if (facts.all_zero) {
      log::info(kLogTarget,
                "[AI Chat] Short all-zero empty ASR for voice assistant trigger (source: {}, duration: {:.1f}s), "
                "defaulting to command ({} chars)",
                result.trigger_source, facts.duration_s, command_chars);
    } else if (text_chars == 1) {
      log::info(kLogTarget,
                "[AI Chat] Short ASR for voice assistant trigger (source: {}, transcript chars: {}), defaulting to "
                "command ({} chars)",
                result.trigger_source, text_chars, command_chars);
    } else {
      log::info(kLogTarget,
                "[AI Chat] Empty ASR for voice assistant trigger (source: {}), defaulting to command ({} chars)",
                result.trigger_source, command_chars);
    }
    transcript = std::string(kDefaultAssistantCommand);
    assistant_defaulted = true;
  }
  if (!assistant_defaulted) {
    if (text_chars == 0 || facts.all_zero) {
      if (facts.all_zero) {
        log::info(kLogTarget, "[ASR] Hardware silence detected ({:.1f}s), showing microphone notification",
                  facts.duration_s);
      } else {
        log::info(kLogTarget, "[ASR] Empty transcription from {:.1f}s recording (audio present), skipping notification",
                  facts.duration_s);
      }
      co_await end_without_speech(services, result, facts, assistant);
      co_return;
    }
  }
  log::info(kLogTarget, "[ASR] Completed: *** ({} chars)", core::count_chars(transcript));

  if (assistant) {
    AssistantTurn turn;
    turn.text = std::move(transcript);
    if (assistant_defaulted) turn.instruction = std::string(kDefaultAssistantInstruction);
    turn.samples = result.samples;
    turn.trigger_source = result.trigger_source;
    turn.asr_duration_ms = facts.asr_duration_ms;
    turn.asr_provider = facts.asr_provider;
    turn.asr_model = facts.asr_model;
    co_await run_assistant_road(services, std::move(turn));
    co_return;
  }
  co_await run_dictation_road(services, result, transcript, facts, std::move(claim));
}

}  // namespace orvane::dictation
