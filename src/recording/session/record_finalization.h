#pragma once
// Closing pending history records with an outcome other than a recognised
// text (no text, error, cancelled; the assistant's interrupted and cancelled
// runs), and ending the processing phase on screen. Whoever takes a pending
// id finalises that record; everyone else finds the slot empty. All run as
// tasks; store failures are logged and never reach the caller.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history/latency.h"
#include "recording/recording_app.h"

namespace orvane::recording {

inline constexpr std::string_view kCancelledText = "已取消";
inline constexpr std::string_view kAssistantCancelledText = "zov已取消";

struct AsrFacts {
  std::optional<std::uint64_t> asr_duration_ms;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
};

// The no-text outcome ("empty") for the protected record `id`; the updated
// record goes out as "transcription-updated" on `events`. The dictation
// finalises its records through these two as well.
boost::asio::awaitable<void> finalize_protected_voice_record(core::EventBus& events, AsrFacts facts, std::string id);
// Takes `pending_voice_input_record_id`; false when none was pending.
boost::asio::awaitable<bool> finalize_pending_protected_record(RecordingApp& app, AsrFacts facts);
// The error outcome: text "转写失败: <reason>", the whole message kept as the error.
boost::asio::awaitable<void> finalize_protected_record_as_error(core::EventBus& events, std::string id,
                                                                std::string message, AsrFacts facts);
boost::asio::awaitable<bool> finalize_pending_protected_record_as_error(RecordingApp& app, std::string message,
                                                                        AsrFacts facts);
// The cancelled outcome; provider and model only.
boost::asio::awaitable<void> finalize_protected_record_as_cancelled(RecordingApp& app, std::string id,
                                                                    AsrFacts facts);

// The voice-assistant record `id` as failed with `message`.
boost::asio::awaitable<void> finalize_voice_assistant_record(core::EventBus& events, std::string message,
                                                             std::string id);
// Takes `pending_assistant_record_id`; a pending record fails with `message`.
boost::asio::awaitable<void> interrupt_pending_voice_assistant_record(RecordingApp& app, std::string message);
// Takes `pending_assistant_record_id`; a pending record becomes "cancelled".
boost::asio::awaitable<void> cancel_pending_voice_assistant_record(RecordingApp& app);

// What ending a processing run on screen touches; the dictation ends its runs here too.
struct ProcessingScreen {
  RecordingState* state;  // null: the state is not reachable (its part is skipped)
  core::EventBus& events;
  RecordingUi& ui;
  const core::Clock& clock;
};
// Ends a processing run on screen unless a new recording or an open undo
// window owns the overlay; the latency mark is written either way.
void finish_processing_ui(const ProcessingScreen& screen, history::VoiceInputLatencySink* latency);
// Waits 1.2 s, then hides the agent-log window.
boost::asio::awaitable<void> hide_agent_log_after_delay(RecordingUi& ui);

}  // namespace orvane::recording
