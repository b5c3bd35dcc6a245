#pragma once
// The one cancel of the recording session, for a running recording and for
// the processing of the last one: the caller whose RecordingState::cancel()
// claims the recording (or the processing) owns the cleanup. A voice input's
// audio is kept in an undo window when possible; otherwise the cancel is
// plain and ends in "idle". Always completes.
#include <boost/asio/awaitable.hpp>

#include "recording/recording_app.h"

namespace orvane::recording {

boost::asio::awaitable<void> cancel_recording_internal(RecordingApp& app);

}  // namespace orvane::recording
