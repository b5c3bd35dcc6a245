#include "dictation/result/history_step.h"

#include "audio/pcm/wav.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/result/session_state.h"
#include "history/history_commit.h"
#include "history/history_events.h"
#include "history/recovery_sidecar.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::dictation {

boost::asio::awaitable<void> commit_dictation_history(DictationServices& services, HistoryValues values,
                                                      std::span<const std::int16_t> samples,
                                                      std::shared_ptr<history::VoiceInputLatencySink> latency,
                                                      std::shared_ptr<history::ActivityClaim> claim) {
  auto now = [&] { return services.clock.now_monotonic(); };
  auto finish = [&](std::string_view stage) {
    if (latency) latency->mark(stage, now());
  };
  // The record holds what was pasted, not the model's raw answer.
  if (values.ai_corrected_text) values.ai_corrected_text = values.final_text;

  if (core::trim_white_space(values.final_text).empty()) {
    const auto found_empty = now();
    auto as_empty = empty_finalization(values.asr_provider, values.asr_model, values.asr_duration_ms);
    co_await finalize_protected_voice_record(services, std::move(as_empty));
    if (latency) latency->phase("history_empty_finalize_completed", found_empty);
    finish("voice_input_pipeline_finished");
    co_return;
  }
  const bool keep_original = values.rules_enabled || values.correction_ran || values.stream_corrected ||
                             values.final_text != values.original_text;

  history::VoiceInputHistoryCommit commit;
  commit.history_step_start = now();
  if (values.protected_record_id) {
    finish("history_wav_encode_skipped_protected");
    // Nobody else may finalise this record now; a newer recording's id stays.
    if (services.recording) {
      services.recording->forget_pending_voice_input_record(*values.protected_record_id);
    }
  } else {
    commit.wav_audio = audio::write_wav_i16(samples, 48000);  // in memory: cannot fail
    if (latency) latency->phase("history_wav_encoded", commit.history_step_start);
  }
  commit.activity_claim = std::move(claim);
  commit.ai_duration_ms = values.ai_duration_ms;
  commit.ai_token_usage = values.ai_token_usage;
  commit.main_window_events = main_window_events(services);
  commit.text = values.final_text;
  commit.protected_record_id = values.protected_record_id;
  if (keep_original) commit.original_text = values.original_text;
  commit.normalized_text = values.normalized_text;
  commit.ai_corrected_text = values.ai_corrected_text;
  commit.ai_model = values.ai_model;
  commit.asr_provider = values.asr_provider;
  commit.asr_model = values.asr_model;
  commit.focus_info = values.focus_info;
  commit.asr_duration_ms = values.asr_duration_ms;
  commit.latency = latency;  // the commit task stages its own end
  // A record a full disk kept out is not lost in a log line: the user hears that it waits to be saved.
  commit.tell_unsaved = [&ui = services.ui](std::string message) {
    log::warn(kLogTarget, "[VoiceInput] Telling the user that the dictation's record waits to be saved");
    core::runtime::Runtime::current()->spawn(ui.present_notification("agent-notify-warning", std::move(message)));
  };
  core::runtime::Runtime::current()->spawn(history::commit_voice_input_history(std::move(commit)));
  finish("history_commit_scheduled");
  finish("voice_input_foreground_finished");
}

boost::asio::awaitable<void> create_protected_empty_record(DictationServices& services,
                                                           std::vector<std::int16_t> samples,
                                                           RecordFinalization finalization) {
  history::VoiceInputStaging staging;
  staging.wav = audio::write_wav_i16(samples, 48000);
  staging.asr_provider = finalization.asr_provider;
  staging.asr_model = finalization.asr_model;
  staging.focus_info = recording_focus_info(services.recording.get());
  auto created = co_await history::voice_input_recovery_task(std::move(staging));
  if (!created) {
    log::warn(kLogTarget, "[VoiceInput] Failed to create protected empty record: {}", created.error());
    co_return;
  }
  history::emit_record_event(main_window_events(services), history::kTranscriptionAdded, *created);
  co_await finalize_voice_record(services, created->id, std::move(finalization));
}

}  // namespace orvane::dictation
