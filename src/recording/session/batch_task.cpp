/*
 * Runs the recognition pipeline to its end and then settles the session. A failure first closes
 * the pending record and asks the state to go idle; success and failure then share the clean-up of
 * mode and audio at the end.
 */
#include "recording/session/batch_task.h"

#include <utility>

#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"

namespace orvane::recording {

boost::asio::awaitable<void> batch_asr_task(RecordingApp& app, BatchAsrInput input, BatchTaskKind kind) {
  RecordingState& state = *app.recording_state;
  Result<void> processed = co_await app.pipeline.run_asr_pipeline(std::move(input));
  if (!processed) {
    if (kind == BatchTaskKind::undone_cancel) {
      log::error(kLogTarget, "[undo_cancel_task] Failed to reprocess audio: {}", processed.error());
    } else {
      log::error(kLogTarget, "Failed to process audio: {}", processed.error());
    }
    AsrFacts no_facts;
    co_await finalize_pending_protected_record(app, std::move(no_facts));
    // A newer recording or an open undo window owns the status.
    if (state.return_to_idle(IdleReason::recognition_failed)) show_idle(app);
  }
  // A recording that began during the waits above now owns the mode and the buffers, so nothing
  // below may touch them.
  if (state.recording()) co_return;
  if (kind == BatchTaskKind::stopped_recording) state.set_recording_mode(RecordingMode::none);
  if (!state.undo_window_open()) state.reset_capture_buffers();
}

}  // namespace orvane::recording
