// The application state around a delivery: where it goes, the cancel flag
// of a new run, the return to idle and the slots of the delivery's records.
#include <gtest/gtest.h>

#include "dictation/result/session_state.h"
#include "recording/session_types.h"
#include "state/app_state.h"

namespace orvane::dictation {
namespace {

input::FocusInfo focus(std::uint32_t window) { return {"gedit", std::nullopt, "/usr/bin/gedit", 10, window, "Gedit", "a.txt"}; }

TEST(DeliveryState, TheSavedTargetIsTheRecordingStartsFocusThenTheSessionsOwn) {
  EXPECT_EQ(saved_recording_focus_target(nullptr), std::nullopt);
  auto state = state::new_app_state();
  EXPECT_EQ(saved_recording_focus_target(state.get()), std::nullopt);
  auto session = std::make_shared<recording::VoiceInputSession>();
  session->focus = focus(2);
  state->voice_input_session->put(session);
  EXPECT_EQ(saved_recording_focus_target(state.get()), focus(2));
  state->recording_focus->put(std::make_shared<const input::FocusInfo>(focus(1)));
  EXPECT_EQ(saved_recording_focus_target(state.get()), focus(1));
}

TEST(DeliveryState, ANewRunGetsTheSharedCancelFlagCleared) {
  auto state = state::new_app_state();
  state->agent_cancel_flag->store(true);
  const auto flag = take_agent_cancel_flag(state.get());
  EXPECT_EQ(flag, state->agent_cancel_flag);
  EXPECT_FALSE(flag->load());
  EXPECT_FALSE(take_agent_cancel_flag(nullptr)->load());
}

TEST(DeliveryState, ARecordingStartedMeanwhileKeepsItsStatus) {
  EXPECT_TRUE(can_reset_status_to_idle(nullptr));
  auto state = state::new_app_state();
  state->is_processing->store(true);
  EXPECT_TRUE(can_reset_status_to_idle(state.get()));
  state->is_recording->store(true);
  EXPECT_FALSE(can_reset_status_to_idle(state.get()));
  state->is_recording->store(false);
  state->is_processing->store(false);
  EXPECT_FALSE(can_reset_status_to_idle(state.get()));
}

TEST(DeliveryState, AnOlderDeliveryNeverClearsANewerSlot) {
  auto state = state::new_app_state();
  state->pending_assistant_record_id->put("rec_new");
  clear_active_slot_if_matches(state.get(), DeliverySlot::pending_assistant_record, "rec_old");
  EXPECT_EQ(state->pending_assistant_record_id->get(), "rec_new");
  clear_active_slot_if_matches(state.get(), DeliverySlot::pending_voice_input_record, "rec_new");
  EXPECT_EQ(state->pending_assistant_record_id->get(), "rec_new");
  clear_active_slot_if_matches(state.get(), DeliverySlot::pending_assistant_record, "rec_new");
  EXPECT_FALSE(state->pending_assistant_record_id->has_value());
  clear_active_slot_if_matches(nullptr, DeliverySlot::pending_assistant_record, "x");
}

}  // namespace
}  // namespace orvane::dictation
