#pragma once
// After the delivery, the dictation's history record gets its final form:
// the protected record is committed with the final text, or (without one) a
// new record is written with the audio; an empty final text only finalises
// the protected record as empty. The write runs as its own task.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dictation/dictation_services.h"
#include "dictation/result/protected_records.h"
#include "history/activity_claim.h"
#include "history/latency.h"

namespace orvane::dictation {

// What the dictation road collected for the record.
struct HistoryValues {
  std::string final_text;  // what was delivered
  std::string original_text;
  std::optional<std::string> normalized_text;
  std::optional<std::string> ai_corrected_text;
  std::optional<history::TokenUsage> ai_token_usage;
  std::optional<std::uint64_t> ai_duration_ms;
  std::optional<std::string> ai_model;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::uint64_t asr_duration_ms = 0;
  std::optional<input::FocusInfo> focus_info;
  std::optional<std::string> protected_record_id;
  // Whether the original text is worth keeping beside the final one.
  bool rules_enabled = false;
  bool correction_ran = false;
  bool stream_corrected = false;
};

// Starts at most one commit task (which takes over `claim`) and stages the
// end of the foreground work.
boost::asio::awaitable<void> commit_dictation_history(DictationServices& services, HistoryValues values,
                                                      std::span<const std::int16_t> samples,
                                                      std::shared_ptr<history::VoiceInputLatencySink> latency,
                                                      std::shared_ptr<history::ActivityClaim> claim);

// A silent or empty recording of 5 s or more without a protected record:
// writes one with the audio and finalises it as empty, so it can be retried.
boost::asio::awaitable<void> create_protected_empty_record(DictationServices& services,
                                                           std::vector<std::int16_t> samples,
                                                           RecordFinalization finalization);

}  // namespace orvane::dictation
