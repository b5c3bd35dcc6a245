// The shared state around a delivery: where it goes, the cancel flag
// of a new run, the return to idle and the slots of the delivery's records.
#include <gtest/gtest.h>

#include "dictation/result/session_state.h"
#include "recording/recording_state.h"

namespace orvane::dictation {
namespace {

// Two results differ only in the window number, so a comparison tells which source a target came
// from.
input::FocusInfo focus(std::uint32_t window) { return {"gedit", std::nullopt, "/usr/bin/gedit", 10, window, "Gedit", "a.txt"}; }

TEST(DeliveryState, TheSavedTargetIsTheRecordingStartsFocusThenTheSessionsOwn) {
  EXPECT_EQ(saved_recording_focus_target(nullptr), std::nullopt);
  auto recording_state = std::make_shared<recording::RecordingState>();
  EXPECT_EQ(saved_recording_focus_target(recording_state.get()), std::nullopt);
  auto session = std::make_shared<recording::VoiceInputSession>();
  session->focus = focus(2);
  // With no recording focus set yet, the session's own focus, window 2, is the answer; before the
  // session began there was none.
  recording_state->begin_session(session);
  EXPECT_EQ(saved_recording_focus_target(recording_state.get()), focus(2));
  // Set after the session's focus, which stays in place: window 1 must now win over window 2.
  recording_state->set_recording_focus(std::make_shared<const input::FocusInfo>(focus(1)));
  EXPECT_EQ(saved_recording_focus_target(recording_state.get()), focus(1));
}

TEST(DeliveryState, ANewRunGetsTheSharedCancelFlagCleared) {
  auto dictation_state = std::make_shared<DictationState>();
  // Stands for a cancel left over from an earlier run.
  dictation_state->agent_cancel_flag->store(true);
  const auto flag = take_agent_cancel_flag(dictation_state.get());
  // The pointers are compared: the new run must hold the very flag the state holds, or a later
  // cancel through the state would not reach it.
  EXPECT_EQ(flag, dictation_state->agent_cancel_flag);
  EXPECT_FALSE(flag->load());
  // Without a state the caller still gets a flag it can load, and it is not set.
  EXPECT_FALSE(take_agent_cancel_flag(nullptr)->load());
}

TEST(DeliveryState, ARecordingStartedMeanwhileKeepsItsStatus) {
  EXPECT_TRUE(can_reset_status_to_idle(nullptr));
  auto recording_state = std::make_shared<recording::RecordingState>();
  recording_state->mark_processing();
  EXPECT_TRUE(can_reset_status_to_idle(recording_state.get()));
  // Processing is still marked here, so the refusal that follows comes from the new recording
  // alone.
  EXPECT_EQ(recording_state->try_begin_recording(), std::nullopt);
  EXPECT_FALSE(can_reset_status_to_idle(recording_state.get()));
  recording_state->release_recording();
  recording_state->finish_processing();
  // With the recording released and processing finished, there is no status left to reset, so the
  // answer is false here too.
  EXPECT_FALSE(can_reset_status_to_idle(recording_state.get()));
}

TEST(DeliveryState, AnOlderDeliveryNeverClearsANewerSlot) {
  auto recording_state = std::make_shared<recording::RecordingState>();
  recording_state->set_pending_assistant_record_id("rec_new");
  // Right slot, wrong id: the newer record stays.
  clear_active_slot_if_matches(recording_state.get(), DeliverySlot::pending_assistant_record, "rec_old");
  EXPECT_EQ(recording_state->pending_assistant_record_id(), "rec_new");
  // Right id, wrong slot: the assistant slot must stay untouched, so both have to match before
  // anything is cleared.
  clear_active_slot_if_matches(recording_state.get(), DeliverySlot::pending_voice_input_record, "rec_new");
  EXPECT_EQ(recording_state->pending_assistant_record_id(), "rec_new");
  clear_active_slot_if_matches(recording_state.get(), DeliverySlot::pending_assistant_record, "rec_new");
  EXPECT_FALSE(recording_state->has_pending_assistant_record());
  clear_active_slot_if_matches(nullptr, DeliverySlot::pending_assistant_record, "x");
}

}  // namespace
}  // namespace orvane::dictation
