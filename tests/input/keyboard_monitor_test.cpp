// The monitor's threads with a fake hook: handshake, settings, restart,
// stop, and the commands around the held monitor.
#include <gtest/gtest.h>

#include "core/runtime/runtime.h"
#include "input/fake/fake_hooks.h"
#include "input/input_commands.h"
#include "log/log.h"
#include "trigger_fixture.h"

namespace orvane::input::test {
namespace {

using K = HotkeyKey;

// One scripted desktop stands behind both the keyboard and the mouse triggers, so they share a
// clock and a key state. Member order matters: the triggers and the hook controls come before the
// objects that refer to them, and so are destroyed after them.
struct MonitorScenario {
  TriggerScenario keyboard{unified({K::LAlt, K::Space})};
  // The factory lambda below copies this pointer, so every hook the monitor makes, including those
  // made by restarts, reports to the one control the test reads.
  std::shared_ptr<fake::FakeHookControl<KeyEvent>> hooks = std::make_shared<fake::FakeHookControl<KeyEvent>>();
  std::shared_ptr<fake::FakeHookControl<MouseEvent>> mouse_hooks =
      std::make_shared<fake::FakeHookControl<MouseEvent>>();
  MouseTriggers mouse{{&keyboard.desktop, &keyboard.desktop, &keyboard.desktop, &keyboard.desktop,
                       &keyboard.desktop.clock()},
                      keyboard.triggers,
                      [hooks = mouse_hooks] { return std::make_unique<fake::FakeMouseHook>(hooks); }};
  InputTriggers input{keyboard.triggers, mouse,
                      [hooks = hooks] { return std::make_unique<fake::FakeKeyboardHook>(hooks); },
                      std::make_shared<KeyboardMonitorSlot>()};
  std::shared_ptr<RecordingFake> app = keyboard.app;

  // The body runs before any member is destroyed, so the monitor is stopped while the triggers and
  // hook controls it uses still exist, even when an assertion has left the test early.
  ~MonitorScenario() { stop_held_keyboard_monitor(input); }
};

// An absent value becomes a null pointer. The tests dereference the result directly, so they call
// this only after an init or a resume has been checked.
std::shared_ptr<KeyboardMonitor> held_monitor(MonitorScenario& scenario) {
  return scenario.input.keyboard_monitor->get().value_or(nullptr);
}

// Copies the matching messages in the order they were logged, so a test can check both the text
// and the number of one kind of line while ignoring whatever else the monitor logs.
std::vector<std::string> lines_starting(const log::Capture& capture, std::string_view prefix) {
  std::vector<std::string> found;
  for (const auto& message : capture.messages())
    if (message.starts_with(prefix)) found.push_back(message);
  return found;
}

TEST(KeyboardMonitor, StartLoadsTheHotkeyAndTheHookDecidesEvents) {
  MonitorScenario scenario;
  // The fixture's triggers were built with LAlt and Space. Changing only the app's hotkeys means
  // the RAlt found in the snapshot below can only have been loaded by the start.
  scenario.app->hotkeys = unified({K::RAlt});
  log::Capture capture;
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  EXPECT_EQ(lines_starting(capture, "[Keyboard-FastAlt] Hook installed"),
            std::vector<std::string>{"[Keyboard-FastAlt] Hook installed; enabled=true, vk=0xA5"});
  EXPECT_EQ(scenario.hooks->deliver({kRAlt, KeyAction::down}), true);  // owned by the fast path
  EXPECT_EQ(scenario.hooks->deliver({kA, KeyAction::down}), false);
  EXPECT_EQ(scenario.keyboard.triggers.snapshot().unified_keys, std::vector<HotkeyKey>{K::RAlt});

  // A second start on the running monitor changes nothing.
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  EXPECT_EQ(scenario.hooks->installs(), 1);
}

// The fast path swallows the key it owns, which a hotkey with block_keys off must not do. So the
// same RAlt that gave vk=0xA5 above now leaves the path disabled with a zero key.
TEST(KeyboardMonitor, UnblockedSingleAltGetsNoFastPath) {
  MonitorScenario scenario;
  scenario.app->hotkeys = unified({K::RAlt});
  scenario.app->hotkeys.unified_hotkey->block_keys = false;
  log::Capture capture;
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  EXPECT_EQ(lines_starting(capture, "[Keyboard-FastAlt] Hook installed"),
            std::vector<std::string>{"[Keyboard-FastAlt] Hook installed; enabled=false, vk=0x00"});
}

TEST(KeyboardMonitor, InstallFailureLeavesThePollThreadInCharge) {
  MonitorScenario scenario;
  scenario.hooks->fail_installs("no display");
  log::Capture capture;
  // The start reports success although no hook could be installed: the reason goes to the log,
  // hook_installed stays false and the monitor keeps running on its poll thread.
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  EXPECT_EQ(lines_starting(capture, "[Keyboard-Windows] Continuing"),
            std::vector<std::string>{"[Keyboard-Windows] Continuing without low-level hook fast path: no display"});
  EXPECT_TRUE(held_monitor(scenario)->running());
  EXPECT_FALSE(scenario.keyboard.triggers.snapshot().hook_installed);
}

TEST(KeyboardMonitor, StopRemovesTheHookEndsItsThreadAndClearsTheSetUp) {
  MonitorScenario scenario;
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  // Capture mode is turned on first so that finding it off after the pause shows a reset and not
  // just the initial value.
  ASSERT_TRUE(start_hotkey_recording(scenario.input));
  log::Capture capture;
  ASSERT_TRUE(pause_global_hotkeys(scenario.input));
  // There is no wait between the pause and this count, so the pause may return only once the hook
  // is gone.
  EXPECT_EQ(scenario.hooks->live_hooks(), 0);
  const HookState state = scenario.keyboard.triggers.snapshot();
  EXPECT_FALSE(state.hook_installed);
  EXPECT_FALSE(state.app_handle);
  EXPECT_TRUE(state.unified_keys.empty());
  EXPECT_FALSE(state.capture_mode);
  EXPECT_EQ(lines_starting(capture, "[Keyboard-FastAlt] Summary").size(), 1u);

  // Pausing again logs no second summary; resuming starts the held monitor again.
  ASSERT_TRUE(pause_global_hotkeys(scenario.input));
  EXPECT_EQ(lines_starting(capture, "[Keyboard-FastAlt] Summary").size(), 1u);
  ASSERT_TRUE(resume_global_hotkeys(scenario.input, scenario.app));
  // Waiting for the install before counting live hooks keeps the check independent of how soon the
  // resumed monitor's hook comes up.
  EXPECT_TRUE(scenario.hooks->wait_installed(1));
  EXPECT_EQ(scenario.hooks->live_hooks(), 1);
}

// A key held down when the hotkeys pause is never seen to go up: the
// recording it holds ends with the pause, as its release would end it.
TEST(KeyboardMonitor, PausingEndsARecordingThatAHeldHotkeyKeepsGoing) {
  MonitorScenario scenario;
  // Space goes down at 50 ms and the script runs to 600 ms without a release, long enough for the
  // hold to become a PressHold recording. No monitor is started here; the pause has to end the
  // recording all the same.
  scenario.keyboard.run({{0, kLAlt, kDown}, {50, kSpace, kDown}}, 600);
  ASSERT_EQ(scenario.app->calls(), std::vector<std::string>{"start PressHold Hook keyboard_presshold_assistant"});
  ASSERT_TRUE(pause_global_hotkeys(scenario.input));
  EXPECT_EQ(scenario.app->calls(),
            (std::vector<std::string>{"start PressHold Hook keyboard_presshold_assistant", "stop Hook"}));
  EXPECT_FALSE(scenario.app->is_recording());
  EXPECT_FALSE(scenario.keyboard.triggers.snapshot().press_hold_started());

  // A recording the hotkey does not hold (the mouse's) goes on.
  MonitorScenario mouse;
  // begin() puts the fake into a recording without adding to calls(), so the empty list checked
  // below means that the pause asked for no stop.
  mouse.app->begin(RecordingMode::press_hold, "mouse_presshold");
  ASSERT_TRUE(pause_global_hotkeys(mouse.input));
  EXPECT_TRUE(mouse.app->is_recording());
  EXPECT_TRUE(mouse.app->calls().empty());
}

TEST(KeyboardMonitor, RestartCyclesLeaveExactlyOneHookThread) {
  MonitorScenario scenario;
  ASSERT_TRUE(init_keyboard_monitor(scenario.input, scenario.app));
  // With no worker threads and virtual time, the restart runs only when the test drives the
  // runtime, and its waiting costs no real time.
  core::runtime::Runtime runtime({.worker_threads = 0, .virtual_time = true});
  for (int cycle = 0; cycle < 5; ++cycle) {
    auto task = runtime.spawn(restart_keyboard_monitor(scenario.input, scenario.app));
    // The task first runs until it can go no further, then 100 ms of virtual time lets its wait
    // elapse. Joining before that advance would find the restart unfinished.
    runtime.run_until_idle();
    runtime.advance(std::chrono::milliseconds(100));
    auto result = std::move(task).join();
    // The first check covers the join, the second what the restart itself returned.
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
  }
  EXPECT_EQ(scenario.hooks->live_hooks(), 1);
  EXPECT_EQ(scenario.hooks->installed_hooks(), 1);
  // One install from the init and one from each of the five cycles make six, while the live count
  // of one shows that each cycle removed the hook before it.
  EXPECT_EQ(scenario.hooks->installs(), 6);
}

TEST(KeyboardMonitor, PauseWithoutMonitorOnlyWarns) {
  MonitorScenario scenario;
  log::Capture capture;
  ASSERT_TRUE(pause_global_hotkeys(scenario.input));
  // The whole log is compared, so the pause may write this warning and nothing else. The resume
  // that follows creates a monitor because none is held.
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"[Keyboard] No keyboard monitor to pause"});
  ASSERT_TRUE(resume_global_hotkeys(scenario.input, scenario.app));
  EXPECT_TRUE(held_monitor(scenario)->running());
}

TEST(KeyboardMonitor, CaptureCommandsWrapTheLockFailure) {
  MonitorScenario scenario;
  // The commands run on this same thread while it holds the mutex, so they must try the lock and
  // give up; waiting for it would never end. Each command puts its own prefix before the shared
  // error.
  std::lock_guard held(scenario.keyboard.triggers.mutex());
  EXPECT_EQ(start_hotkey_recording(scenario.input).error(), "Failed to start hotkey recording: Failed to lock HOOK_STATE");
  EXPECT_EQ(stop_hotkey_recording(scenario.input).error(), "Failed to stop hotkey recording: Failed to lock HOOK_STATE");
}

TEST(MouseCommands, UpdateSavesThenRestartsOrStopsTheMonitor) {
  MonitorScenario scenario;
  config::AppConfig saved = config::default_app_config();
  // Without the ai section no Total Recall observation can ask for the mouse monitor, so the
  // trigger switch alone decides whether it runs.
  saved.ai.reset();
  int saves = 0;
  // Stands in for writing the configuration: it counts its calls and returns the configuration
  // that the update then acts on.
  auto save = [&](bool enabled) -> Result<config::AppConfig> {
    ++saves;
    saved.enable_mouse_trigger = enabled;
    saved.mouse_trigger = enabled ? std::optional(config::default_mouse_trigger_config()) : std::nullopt;
    return saved;
  };
  ASSERT_TRUE(update_mouse_config(scenario.input, scenario.app, true, save));
  EXPECT_TRUE(scenario.mouse_hooks->wait_installed(1));
  EXPECT_TRUE(scenario.mouse.mouse_monitor_running());

  log::Capture capture;
  ASSERT_TRUE(update_mouse_config(scenario.input, scenario.app, false, save));
  EXPECT_EQ(scenario.mouse_hooks->live_hooks(), 0);
  EXPECT_FALSE(scenario.mouse.mouse_monitor_running());
  EXPECT_EQ(capture.messages().back(), "[Mouse] Mouse monitor stopped; no trigger or Total Recall observation needed");

  auto refuse = [&](bool) -> Result<config::AppConfig> { return fail("配置文件不存在，已阻止业务配置覆盖"); };
  EXPECT_EQ(update_mouse_config(scenario.input, scenario.app, true, refuse).error(), "配置文件不存在，已阻止业务配置覆盖");
  // A failed save comes back with its error unchanged and before the monitor is touched, so the
  // install count stays at one. The refusing callback does not count, which leaves saves at two.
  EXPECT_EQ(scenario.mouse_hooks->installs(), 1);
  EXPECT_EQ(saves, 2);
}

TEST(MouseCommands, InitLeavesARunningMonitorAloneWhenNothingNeedsIt) {
  MonitorScenario scenario;
  config::AppConfig config = config::default_app_config();
  config.ai.reset();
  config.enable_mouse_trigger = true;
  ASSERT_TRUE(init_mouse_monitor(scenario.input, scenario.app, config));
  ASSERT_TRUE(scenario.mouse_hooks->wait_installed(1));
  config.enable_mouse_trigger = false;
  // Unlike the update command above, init does not stop a monitor that the configuration no longer
  // needs. It takes the explicit stop below to remove the hook.
  ASSERT_TRUE(init_mouse_monitor(scenario.input, scenario.app, config));
  EXPECT_EQ(scenario.mouse_hooks->live_hooks(), 1);
  ASSERT_TRUE(stop_mouse_monitor(scenario.input));
  EXPECT_EQ(scenario.mouse_hooks->live_hooks(), 0);
}

}  // namespace
}  // namespace orvane::input::test
