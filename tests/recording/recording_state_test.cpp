// The recording session's state: a new one is idle, and history maintenance
// is admitted only while nothing records, processes, commits or waits to undo.
#include <gtest/gtest.h>

#include "recording/recording_state.h"

namespace orvane::recording {
namespace {

TEST(RecordingState, StartsIdle) {
  const RecordingState state;
  EXPECT_EQ(state.last_trigger_source->get(), "unknown");
  EXPECT_EQ(input::recording_mode_name(state.recording_mode->get()), "None");
  EXPECT_FALSE(state.is_recording->load());
  EXPECT_FALSE(state.is_processing->load());
  EXPECT_FALSE(state.undo_snapshot->has_value());
}

TEST(RecordingState, MaintenanceIsAdmittedOnlyWhileTheSessionIsIdle) {
  const RecordingState state;
  {
    auto guard = begin_recording_maintenance(state);
    ASSERT_TRUE(guard.has_value());
    EXPECT_TRUE(state.recording_maintenance->load());
    EXPECT_EQ(begin_recording_maintenance(state).error(), history::MaintenanceRefusal::already_active);
    EXPECT_TRUE(state.recording_maintenance->load());
  }
  EXPECT_FALSE(state.recording_maintenance->load());

  const auto refused_while = [&](const char* what, auto set, auto reset) {
    set();
    EXPECT_EQ(begin_recording_maintenance(state).error(), history::MaintenanceRefusal::busy) << what;
    EXPECT_FALSE(state.recording_maintenance->load()) << what;
    reset();
  };
  refused_while("recording", [&] { state.is_recording->store(true); }, [&] { state.is_recording->store(false); });
  refused_while("processing", [&] { state.is_processing->store(true); }, [&] { state.is_processing->store(false); });
  refused_while("history job", [&] { state.history_jobs_in_flight->store(1); },
                [&] { state.history_jobs_in_flight->store(0); });
  refused_while("undo window",
                [&] { state.undo_snapshot->put(UndoSnapshot{config::default_app_config(), {1, 2}, "keyboard", nullptr}); },
                [&] { state.undo_snapshot->clear(); });
  EXPECT_TRUE(begin_recording_maintenance(state).has_value());
}

}  // namespace
}  // namespace orvane::recording
