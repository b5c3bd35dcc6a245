#pragma once
// Hand-over of a finished dictation to the history: the staged record is
// committed (event "transcription-updated"), or a new record is saved with the
// audio ("transcription-added"). The result handler starts it as its own task
// and does not wait for it.
//
// A write that fails (a full disk) does not lose the record: its text was
// pasted, and the user is told once (tell_unsaved) that it is kept and will
// be saved again. The task keeps it in memory and writes it again after
// 30 s, then after twice as long each time up to 5 min, until it goes in
// (then announced as any commit) or the application ends. A staged record's
// failed commit leaves its sidecar as the failure left it, for the next start
// to find. Failures that a new attempt cannot
// mend (no such record, not a dictation, a history that does not read) are
// logged and not tried again.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // Called once, on the task, when the record could not be written and is kept for another attempt.
  std::function<void(std::string message)> tell_unsaved;
};

inline constexpr std::chrono::seconds kUnsavedRecordFirstRetry{30};
inline constexpr std::chrono::seconds kUnsavedRecordLongestRetry{300};
// What the user is told of a record kept for another attempt.
inline constexpr std::string_view kUnsavedRecordNotice =
    "听写记录暂未能保存（磁盘空间可能已满），文字已粘贴。应用会在后台继续尝试保存，请释放磁盘空间。";

boost::asio::awaitable<void> commit_voice_input_history(VoiceInputHistoryCommit commit);

// commit_voice_input_record on the blocking pool, after resolving the
// configuration directory.
boost::asio::awaitable<Result<std::optional<TranscriptionRecord>>> commit_voice_input_history_task(
    CommitUpdate update, std::string id);

}  // namespace orvane::history
