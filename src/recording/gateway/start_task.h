#pragma once
// The task the gateway launches after an accepted start: runs the session
// start and, when it fails, takes back everything the gateway and the start
// had set up, then tells the user.
#include <boost/asio/awaitable.hpp>

#include "core/result.h"
#include "recording/recording_app.h"

namespace orvane::recording {

// The session start's error text after the clean-up, for a caller that
// reports it. `admitted` is the session the gateway admitted the start for.
boost::asio::awaitable<Result<void>> gateway_start_recording(RecordingApp& app, bool test_mode,
                                                             std::shared_ptr<VoiceInputSession> admitted);
// Runs it detached, as the triggers' starts do.
void launch_gateway_start_task(RecordingApp& app, std::shared_ptr<VoiceInputSession> admitted);

}  // namespace orvane::recording
