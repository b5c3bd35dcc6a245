#pragma once
// The batch recognition task: runs the recognition pipeline on a whole
// recording and, when it fails, closes the pending record and returns to
// idle unless a newer recording or an undo window owns the status.
#include <boost/asio/awaitable.hpp>

#include "recording/recording_app.h"

namespace orvane::recording {

enum class BatchTaskKind {
  stopped_recording,  // started by the stop; resets the recording mode at its end
  undone_cancel,      // started by the undo of a cancel
};

boost::asio::awaitable<void> batch_asr_task(RecordingApp& app, BatchAsrInput input, BatchTaskKind kind);

}  // namespace orvane::recording
