#pragma once
// Final states of the protected voice-input record that the stop wrote
// before recognition: failed ("error", with the failure text) or empty
// ("empty", "未生成文字，可重新转写"), with the speech provider and model.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "dictation/dictation_services.h"

namespace orvane::dictation {

struct RecordFinalization {
  std::string status;   // "error" or "empty"
  std::string message;  // the failure text for "error"
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<std::uint64_t> asr_duration_ms;
};

// The two finalisations, built as named values: g++ 12 destroys a braced
// temporary inside a co_await expression twice.
RecordFinalization error_finalization(std::string message, std::optional<std::string> asr_provider,
                                      std::optional<std::string> asr_model);
RecordFinalization empty_finalization(std::optional<std::string> asr_provider, std::optional<std::string> asr_model,
                                      std::optional<std::uint64_t> asr_duration_ms);

// Finalises the record `id` through the recording session's finalisation
// ("transcription-updated" to every window; a failure is logged).
boost::asio::awaitable<void> finalize_voice_record(DictationServices& services, std::string id,
                                                   RecordFinalization finalization);

// The pending protected record, taken out of its slot and finalised; false
// when none was pending.
boost::asio::awaitable<bool> finalize_protected_voice_record(DictationServices& services,
                                                             RecordFinalization finalization);

}  // namespace orvane::dictation
