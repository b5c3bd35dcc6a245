#include "history/startup_passes.h"

#include "history/output/manifest.h"
#include "history/store.h"
#include "history/voice_input_commit.h"
#include "log/log.h"

namespace orvane::history {

void run_history_startup_passes() {
  if (auto done = reconcile_stale_voice_assistant_records(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of stale input-assistant records failed: {}", done.error());
  if (auto done = recover_staged_voice_inputs(); !done)
    log::warn(kLogTarget, "[Transcription] Startup recovery of staged voice-input records failed: {}", done.error());
  if (auto done = finalize_stale_voice_input_records(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of stale voice-input records failed: {}", done.error());
  if (auto done = cleanup_output_history_at_startup(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of output history failed: {}", done.error());
}

}  // namespace orvane::history
