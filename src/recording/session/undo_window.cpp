/*
 * Keeps the audio of a cancelled dictation available for a short undo and settles where it ends
 * up. Cancelling parks a snapshot in RecordingState and spawns the expiry task. Expiry and undo
 * both obtain the audio through take_undo_snapshot, and the one that finds nothing stops there. An
 * undo passes the audio to batch_asr_task, while an expired window or a refused undo goes to
 * create_cancelled_undo_record. History maintenance can begin between a check and a claim, so it
 * is tested again after the claim.
 */
#include "recording/session/undo_window.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "audio/pcm/wav.h"
#include "core/runtime/time.h"
#include "history/history_events.h"
#include "history/recovery_sidecar.h"
#include "input/focus_info.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/batch_task.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/session/session_stop.h"
#include "recording/session_types.h"

namespace orvane::recording {

namespace {

// Only the sleep in undo_window_expiry_task uses this; undo_cancel_task compares no times and
// relies on the snapshot still being there.
constexpr auto kUndoWindow = std::chrono::seconds(3);

// A new protected record holding the snapshot's audio; its id becomes pending.
boost::asio::awaitable<void> store_cancelled_audio(RecordingApp& app, const UndoSnapshot& snapshot,
                                                   const AsrModelName& asr) {
  std::optional<input::FocusInfo> focus;
  if (snapshot.focus) focus = *snapshot.focus;
  history::VoiceInputStaging staging{audio::write_wav_i16(snapshot.samples, kSampleRate), asr.provider, asr.model,
                                     std::move(focus), nullptr};
  auto created = co_await history::voice_input_recovery_task(std::move(staging));
  // No id becomes pending on this path, so the caller normally finds nothing to finalize and ends
  // without a record.
  if (!created) {
    log::error(kLogTarget, "[VoiceInput] Failed to create cancelled undo record: {}", created.error());
    co_return;
  }
  app.recording_state->set_pending_voice_input_record_id(created->id);
  history::emit_record_event(app.main_window_events(), history::kTranscriptionAdded, *created);
}

// Stores the audio before reporting the refusal, so a dictation that cannot be resumed still
// reaches the history, except during maintenance, when the snapshot is dropped.
boost::asio::awaitable<Result<void>> refuse_undo(RecordingApp& app, UndoSnapshot snapshot,
                                                 std::string_view message) {
  co_await create_cancelled_undo_record(app, std::move(snapshot));
  co_return fail(std::string(message));
}

}  // namespace

bool cancel_with_undo_window(RecordingApp& app, std::vector<std::int16_t> samples, std::string trigger_source) {
  RecordingState& state = *app.recording_state;
  if (is_assistant_trigger_source(trigger_source)) return false;
  if (samples.empty()) {
    log::warn(kLogTarget, "[cancel_recording] Voice input cancel has no audio snapshot for undo");
    return false;
  }
  // The configuration is captured at the cancel, and a later undo recognizes with this one instead
  // of asking for the current settings.
  UndoSnapshot snapshot{state::current_app_config(*app.state), std::move(samples), std::move(trigger_source),
                                state.recording_focus_handle()};
  // Read before the move below, which leaves the snapshot without usable samples for the final log
  // line.
  const std::size_t retained = snapshot.samples.size();
  // Status and overlay are touched only after admission, so a refusal here leaves the UI as it
  // was.
  if (!state.try_open_undo_window(std::move(snapshot))) {
    log::warn(kLogTarget, "[cancel_recording] History cleanup won admission; skipping undo window");
    return false;
  }
  emit_recording_status(app, "cancelled");
  if (app.ui.has_overlay()) {
    if (auto clickable = app.ui.set_overlay_mouse_passthrough(false); !clickable) {
      log::warn(kLogTarget, "[cancel_recording] Failed to enable overlay cursor events: {}, retrying", clickable.error());
      if (auto retried = app.ui.set_overlay_mouse_passthrough(false); !retried) {
        log::warn(kLogTarget, "[cancel_recording] Retry failed, undo button may be unclickable: {}", retried.error());
      }
    }
  }
  // The snapshot is already in the state when the timer starts, and the stored handle is what lets
  // undo_cancel_task abort it.
  state.arm_undo_window_expiry(app.runtime.spawn(undo_window_expiry_task(app)));
  log::info(kLogTarget, "[cancel_recording] Voice input cancelled with undo window ({} samples retained)", retained);
  return true;
}

boost::asio::awaitable<void> create_cancelled_undo_record(RecordingApp& app, UndoSnapshot snapshot) {
  RecordingState& state = *app.recording_state;
  if (state.recording_maintenance_active()) {
    log::info(kLogTarget, "[VoiceInput] Dropping pending undo snapshot during history cleanup");
    co_return;
  }
  const auto in_flight = state.claim_history_job();
  // Maintenance may have started between the first check and the claim. The claim stays in a local
  // until the coroutine ends, covering both the storing and the finalizing.
  if (state.recording_maintenance_active()) {
    log::info(kLogTarget, "[VoiceInput] History cleanup won admission before undo persistence");
    co_return;
  }
  AsrModelName asr = current_asr_model_name(snapshot.config);
  if (!state.has_pending_voice_input_record()) co_await store_cancelled_audio(app, snapshot, asr);
  auto id = state.take_pending_voice_input_record_id();
  if (!id) co_return;
  AsrFacts facts{std::nullopt, std::move(asr.provider), std::move(asr.model)};
  co_await finalize_protected_record_as_cancelled(app, std::move(*id), std::move(facts));
}

boost::asio::awaitable<void> undo_window_expiry_task(RecordingApp& app) {
  co_await core::runtime::sleep(kUndoWindow);
  RecordingState& state = *app.recording_state;
  auto snapshot = state.take_undo_snapshot();
  if (!snapshot) co_return;
  co_await create_cancelled_undo_record(app, std::move(*snapshot));
  // Storing the record suspends, and a new recording may have begun meanwhile; showing idle would
  // then overwrite its status.
  if (state.recording() || state.processing()) co_return;
  show_idle(app);
}

boost::asio::awaitable<Result<void>> undo_cancel_task(RecordingApp& app) {
  RecordingState& state = *app.recording_state;
  // Stops the timer before taking the snapshot. If the expiry has already taken it, the undo fails
  // below and does not process the audio twice.
  state.abort_undo_window_expiry();
  auto snapshot = state.take_undo_snapshot();
  if (!snapshot) {
    log::warn(kLogTarget, "[undo_cancel_task] Undo window expired or invalidated");
    co_return fail(std::string(kUndoExpiredText));
  }
  if (state.recording() || state.processing() || state.recording_maintenance_active()) {
    log::warn(kLogTarget, "[undo_cancel_task] New recording/processing active, dropping undo snapshot");
    co_return co_await refuse_undo(app, std::move(*snapshot), kUndoExpiredText);
  }
  log::info(kLogTarget, "[undo_cancel_task] Resuming cancelled task ({} samples)", snapshot->samples.size());
  if (!state.try_resume_processing()) {
    co_return co_await refuse_undo(app, std::move(*snapshot), kUndoExpiredText);
  }
  // The processing claim is already held here, so it must be released before refusing, or the app
  // would stay marked as processing.
  if (state.recording_maintenance_active()) {
    state.finish_processing();
    co_return co_await refuse_undo(app, std::move(*snapshot), kUndoAfterCleanupText);
  }
  state.set_recording_focus(snapshot->focus);
  state.set_processing_trigger_source(snapshot->trigger_source);
  emit_recording_status(app, "processing");
  if (app.ui.has_overlay()) {
    if (auto passthrough = app.ui.set_overlay_mouse_passthrough(true); !passthrough) {
      log::warn(kLogTarget, "[undo_cancel_task] Failed to restore overlay cursor events: {}", passthrough.error());
    }
  }
  // Integer division gives whole seconds: 240000 samples make 5, and 47999 make 0. This has to
  // precede the moves below, which empty the snapshot.
  arm_processing_timeout(app, processing_timeout_secs(snapshot->samples.size() / kSampleRate));
  BatchAsrInput input{std::move(snapshot->config), std::move(snapshot->samples), app.state->dictionary->get(),
                      std::move(snapshot->trigger_source), nullptr};
  // A handle stored meanwhile is released without stopping its task.
  state.put_asr_task(app.runtime.spawn(batch_asr_task(app, std::move(input), BatchTaskKind::undone_cancel)));
  // Success means that recognition was started, not that it has produced text.
  co_return Result<void>{};
}

}  // namespace orvane::recording
