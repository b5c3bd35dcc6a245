#include "history/startup_passes.h"

#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "history/live_store.h"
#include "history/output/manifest.h"
#include "history/store.h"
#include "history/voice_input_commit.h"
#include "log/log.h"

namespace orvane::history {

namespace {

// Nothing writes the history yet: its temporary files are what an
// interrupted run left.
void remove_stale_history_temp_files() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return;
  std::lock_guard hold(history_store_lock());
  core::remove_stale_temp_files(*config_dir, kTranscriptionsTempStem);
  core::remove_stale_temp_files(*config_dir / kRecordingsDir);
}

// The journal of the last run and of the repairs above, folded into
// transcriptions.json.
Result<void> fold_history_journal() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  std::lock_guard hold(history_store_lock());
  return compact_history_journal(*config_dir);
}

}  // namespace

void run_history_startup_passes() {
  remove_stale_history_temp_files();
  if (auto done = reconcile_stale_voice_assistant_records(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of stale input-assistant records failed: {}", done.error());
  if (auto done = recover_staged_voice_inputs(); !done)
    log::warn(kLogTarget, "[Transcription] Startup recovery of staged voice-input records failed: {}", done.error());
  if (auto done = finalize_stale_voice_input_records(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of stale voice-input records failed: {}", done.error());
  if (auto done = cleanup_output_history_at_startup(); !done)
    log::warn(kLogTarget, "[Transcription] Startup cleanup of output history failed: {}", done.error());
  if (auto done = fold_history_journal(); !done)
    log::warn(kLogTarget, "[Transcription] Startup rewrite of transcriptions failed: {}", done.error());
}

}  // namespace orvane::history
