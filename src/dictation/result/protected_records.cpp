#include "dictation/result/protected_records.h"

#include "dictation/result/session_state.h"
#include "recording/session/record_finalization.h"

namespace orvane::dictation {

RecordFinalization error_finalization(std::string message, std::optional<std::string> asr_provider,
                                      std::optional<std::string> asr_model) {
  return RecordFinalization{"error", std::move(message), std::move(asr_provider), std::move(asr_model), std::nullopt};
}

RecordFinalization empty_finalization(std::optional<std::string> asr_provider, std::optional<std::string> asr_model,
                                      std::optional<std::uint64_t> asr_duration_ms) {
  return RecordFinalization{"empty", "", std::move(asr_provider), std::move(asr_model), asr_duration_ms};
}

boost::asio::awaitable<void> finalize_voice_record(DictationServices& services, std::string id,
                                                   RecordFinalization finalization) {
  recording::AsrFacts facts{finalization.asr_duration_ms, std::move(finalization.asr_provider),
                            std::move(finalization.asr_model)};
  if (finalization.status == "error") {
    co_await recording::finalize_protected_record_as_error(services.events, std::move(id),
                                                           std::move(finalization.message), std::move(facts));
  } else {
    co_await recording::finalize_protected_voice_record(services.events, std::move(facts), std::move(id));
  }
}

boost::asio::awaitable<bool> finalize_protected_voice_record(DictationServices& services,
                                                             RecordFinalization finalization) {
  auto id = take_pending_protected_record_id(services.recording.get());
  if (!id) co_return false;
  co_await finalize_voice_record(services, std::move(*id), std::move(finalization));
  co_return true;
}

}  // namespace orvane::dictation
