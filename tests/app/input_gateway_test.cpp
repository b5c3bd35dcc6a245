// The triggers on the real recording gateway: hotkey presses through the
// keyboard monitor's hook start a recording session, capture on the fake
// audio host, and stop it into the recognition pipeline.
#include <gtest/gtest.h>

#include <thread>

#include "app/startup/input_startup.h"
#include "app/startup/state_recording_triggers.h"
#include "input/fake/fake_desktop_input.h"
#include "recording/recording_fixture.h"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

TEST(InputToRecording, HotkeyPressesStartAndStopARecordingSession) {
  recording::test::RecordingHarness recording;
  ForeignCalls door;
  recording.state->config->with([](config::AppConfig& config) {
    config.hotkeys.unified_hotkey_mode = config::HotkeyPressMode::ShortPressRecord;
    config.hotkeys.unified_hotkey = config::HotkeyCombo{{input::HotkeyKey::LAlt, input::HotkeyKey::Space}, true};
  });
  auto desktop = std::make_unique<input::fake::FakeDesktopInput>();
  auto scripted = desktop->desktop;
  auto hooks = desktop->keyboard;
  SharedStates states = shared_states_over(recording.state);
  states.recording = recording.recording_state;
  auto triggers = std::make_shared<StateRecordingTriggers>(states, recording.events, RecordingDoor{recording.app, door});
  InputSystem input(std::move(desktop), triggers, recording.runtime.blocking_pool());
  auto parts = input.triggers();
  ASSERT_TRUE(input::start_keyboard_monitoring(parts, triggers));

  // Keys stay in their state for a few poll iterations (10 key-state reads):
  // the poll thread then sees what a busy hook passed on, and its gateway
  // call has returned.
  auto keys = [&](std::initializer_list<std::uint32_t> vks, input::KeyAction action) {
    for (std::uint32_t vk : vks) {
      scripted->set_down(vk, action == input::KeyAction::down);
      hooks->deliver({vk, action});
    }
    ASSERT_TRUE(scripted->wait_key_state_reads(10));
  };
  constexpr std::uint32_t kLAlt = 0xA4, kSpace = 0x20;
  auto press_hotkey = [&] {
    keys({kLAlt, kSpace}, input::KeyAction::down);
    keys({kSpace, kLAlt}, input::KeyAction::up);
  };
  // The triggers hand their requests to the blocking pool.
  auto recording_becomes = [&](bool wanted) {
    for (int i = 0; i < 500 && recording.recording_state->recording() != wanted; ++i) std::this_thread::sleep_for(10ms);
    return recording.recording_state->recording() == wanted;
  };

  press_hotkey();
  ASSERT_TRUE(recording_becomes(true));
  recording.runtime.run_until_idle();
  EXPECT_EQ(recording.last_status(), "\"recording\"");
  EXPECT_EQ(recording.recording_state->last_trigger_source(), "keyboard_toggle");

  recording.feed(48000);
  recording.runtime.advance(1000ms);
  scripted->advance_to(1000ms);  // the hotkey's own too-soon window for a toggle stop
  press_hotkey();
  ASSERT_TRUE(recording_becomes(false));
  recording.runtime.run_until_idle();
  ASSERT_EQ(recording.pipeline.batch_runs.size(), 1u);
  EXPECT_EQ(recording.pipeline.last_trigger_source, "keyboard_toggle");
}

}  // namespace
}  // namespace orvane::app
