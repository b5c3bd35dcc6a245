#include "recording/recording_state.h"

namespace orvane::recording {

history::MaintenanceAdmission begin_recording_maintenance(const RecordingState& state) {
  std::lock_guard lock(*state.recording_transition_lock);
  bool expected = false;
  if (!state.recording_maintenance->compare_exchange_strong(expected, true))
    return std::unexpected(history::MaintenanceRefusal::already_active);
  if (state.is_recording->load() || state.is_processing->load() || state.history_jobs_in_flight->load() != 0 ||
      state.undo_snapshot->has_value()) {
    state.recording_maintenance->store(false);
    return std::unexpected(history::MaintenanceRefusal::busy);
  }
  return history::RecordingMaintenanceGuard(state.recording_maintenance);
}

}  // namespace orvane::recording
