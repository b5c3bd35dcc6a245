#pragma once
// Hand-over of a finished dictation to the history: the staged record is
// committed (event "transcription-updated"), or a new record is saved with the
// audio ("transcription-added"). The result handler starts it as its own task
// and does not wait for it.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/events.h"
#include "core/result.h"
#include "history/activity_claim.h"
#include "history/latency.h"
#include "history/records.h"
#include "history/store.h"

namespace orvane::history {

// The dictation's values go into the record as they are (`asr_duration_ms`
// is always set by the result handler).
struct VoiceInputHistoryCommit : TextVersions, RunMetadata {
  std::shared_ptr<ActivityClaim> activity_claim;
  core::EventBus* main_window_events = nullptr;  // null: no main window
  std::string text;
  std::optional<std::string> protected_record_id;
  std::optional<std::string> wav_audio;  // only when no protected record exists
  std::optional<input::FocusInfo> focus_info;
  std::chrono::steady_clock::time_point history_step_start;
  std::shared_ptr<VoiceInputLatencySink> latency;
};

boost::asio::awaitable<void> commit_voice_input_history(VoiceInputHistoryCommit commit);

// commit_voice_input_record on the blocking pool, after resolving the
// configuration directory.
boost::asio::awaitable<Result<std::optional<TranscriptionRecord>>> commit_voice_input_history_task(
    CommitUpdate update, std::string id);

}  // namespace orvane::history
