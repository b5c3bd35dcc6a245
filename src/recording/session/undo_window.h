#pragma once
// The undo window of a cancelled voice input: its audio is kept for 3 s with
// the status "cancelled"; an undo within the window resumes recognition on
// it, otherwise it becomes a "cancelled" history record. Exactly one of the
// expiry, the undo and the next session start takes the snapshot.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "recording/recording_app.h"
#include "recording/recording_state.h"

namespace orvane::recording {

inline constexpr std::string_view kUndoExpiredText = "撤回已失效";
inline constexpr std::string_view kUndoAfterCleanupText = "清理完成后再重试";

// Opens the window for a voice input's audio; false (and no change) for an
// assistant source, empty audio, or while history maintenance runs.
bool cancel_with_undo_window(RecordingApp& app, std::vector<std::int16_t> samples, std::string trigger_source);

// Stores the snapshot as a cancelled record: the pending protected record
// when there is one, else a new record with the audio. Never fails.
boost::asio::awaitable<void> create_cancelled_undo_record(RecordingApp& app, UndoSnapshot snapshot);

// Closes the window 3 s after it opened.
boost::asio::awaitable<void> undo_window_expiry_task(RecordingApp& app);

// Resumes the cancelled dictation; "撤回已失效" or "清理完成后再重试" when it cannot.
boost::asio::awaitable<Result<void>> undo_cancel_task(RecordingApp& app);

}  // namespace orvane::recording
