#include "dictation/result/protected_records.h"

#include "dictation/log_target.h"
#include "dictation/result/session_state.h"
#include "history/history_commit.h"
#include "history/history_events.h"
#include "history/voice_input_commit.h"
#include "log/log.h"

namespace orvane::dictation {

RecordFinalization error_finalization(std::string message, std::optional<std::string> asr_provider,
                                      std::optional<std::string> asr_model) {
  return RecordFinalization{"error", std::move(message), std::move(asr_provider), std::move(asr_model), std::nullopt};
}

RecordFinalization empty_finalization(std::optional<std::string> asr_provider, std::optional<std::string> asr_model,
                                      std::optional<std::uint64_t> asr_duration_ms) {
  return RecordFinalization{"empty", "", std::move(asr_provider), std::move(asr_model), asr_duration_ms};
}

boost::asio::awaitable<std::optional<history::TranscriptionRecord>> finalize_voice_record(
    DictationServices& services, std::string id, RecordFinalization finalization) {
  history::CommitUpdate update;
  update.status = finalization.status;
  if (finalization.status == "error") {
    update.text = history::strip_transcription_failure_prefix(finalization.message);
    update.error_message = finalization.message;
  } else {
    update.text = std::string(history::kNoTextNotice);
    update.error_message = std::string(history::kNoTextNotice);
  }
  update.asr_provider = std::move(finalization.asr_provider);
  update.asr_model = std::move(finalization.asr_model);
  update.asr_duration_ms = finalization.asr_duration_ms;
  auto committed = co_await history::commit_voice_input_history_task(std::move(update), id);
  if (!committed) {
    log::warn(kLogTarget, "[VoiceInput] Failed to finalize protected voice input record {}: {}", id, committed.error());
    co_return std::nullopt;
  }
  if (*committed) history::emit_record_event(services.windows.main_window_events(), history::kTranscriptionUpdated,
                                             **committed);
  co_return std::move(*committed);
}

boost::asio::awaitable<bool> finalize_protected_voice_record(DictationServices& services,
                                                             RecordFinalization finalization) {
  auto id = take_pending_protected_record_id(services.state.get());
  if (!id) co_return false;
  co_await finalize_voice_record(services, std::move(*id), std::move(finalization));
  co_return true;
}

}  // namespace orvane::dictation
