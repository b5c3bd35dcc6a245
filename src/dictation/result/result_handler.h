#pragma once
// The one place where a recognition result enters the rest of the system.
// Interim text goes to the overlay; a failure becomes an error record; a
// final text without usable speech ends quietly (the silent microphone is
// reported); a dictation is shaped, corrected, pasted and committed to the
// history, and the interface returns to idle before any key is sent.
// Runs as a task on the worker pool; the blocking paste goes to the
// blocking pool.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "asr/asr_stream.h"
#include "dictation/dictation_services.h"
#include "recording/voice_input_latency.h"

namespace orvane::dictation {

// The text that stands for a short or empty assistant recording.
inline constexpr std::string_view kDefaultAssistantCommand = "zov";
inline constexpr std::string_view kDefaultAssistantInstruction =
    "用户未说话直接松开按键，默认触发zov：基于当前屏幕写出最合适的正文";

struct AsrResult {
  asr::AsrOutcome outcome;  // interim, final, or a failure (service or technical)
  // The moment the caller began waiting for the final text.
  std::chrono::steady_clock::time_point reference_instant;
  std::span<const std::int16_t> samples;  // the whole recording, mono 48 kHz; owned by the caller
  std::string trigger_source;
  std::shared_ptr<recording::VoiceInputLatency> latency;  // null: no latency stages
  // Filled only by the account provider's speech service.
  std::optional<std::uint64_t> model_ms;
  std::optional<asr::AsrCorrection> stream_correction;
  std::optional<std::string> asr_session_id;
};

// Never fails; every failure ends in a record, a notification or a log line.
boost::asio::awaitable<void> handle_asr_result(DictationServices& services, AsrResult result);

}  // namespace orvane::dictation
