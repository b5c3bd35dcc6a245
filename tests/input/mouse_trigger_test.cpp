// Timed button scripts through the mouse hook procedure, on a monitor whose
// hook thread runs a fake hook.
#include <gtest/gtest.h>

#include "input/fake/fake_hooks.h"
#include "input/mouse_triggers.h"
#include "log/log.h"
#include "trigger_fixture.h"

namespace orvane::input::test {
namespace {

using config::HotkeyPressAction;
using config::MouseButton;

constexpr auto kMiddle = MouseButton::middle;
constexpr auto kLeft = MouseButton::left;
constexpr auto kSide = MouseButton::button4;
const MouseEvent middle_down{MouseAction::down, kMiddle}, middle_up{MouseAction::up, kMiddle};

// The keyboard fixture and the hook control are declared before the mouse triggers that refer to
// them, so they also outlive them. The app is the keyboard's own, which lets a test see how the
// two kinds of trigger share one recording.
struct MouseScenario {
  TriggerScenario keyboard{unified({HotkeyKey::LAlt, HotkeyKey::Space})};
  std::shared_ptr<fake::FakeHookControl<MouseEvent>> hooks = std::make_shared<fake::FakeHookControl<MouseEvent>>();
  MouseTriggers mouse{{&keyboard.desktop, &keyboard.desktop, &keyboard.desktop, &keyboard.desktop,
                       &keyboard.desktop.clock()},
                      keyboard.triggers,
                      [hooks = hooks] { return std::make_unique<fake::FakeMouseHook>(hooks); }};
  RecordingFake& app = *keyboard.app;

  // Waits until the hook is installed, so no test can deliver an event before there is a hook to
  // answer it. EXPECT is used because the fatal ASSERT macros cannot return from a constructor.
  MouseScenario(config::MouseTriggerConfig buttons, MouseMonitorMode mode = MouseMonitorMode::TriggerAndObserve) {
    EXPECT_TRUE(mouse.start_mouse_monitor(keyboard.app, buttons, mode));
    EXPECT_TRUE(hooks->wait_installed(1));
  }
  // Each event goes through the monitor's hook thread, as on the desktop: the
  // hook procedure never waits for the trigger state, so calling it from the
  // test thread while the new hook thread still sets up that state would
  // pass the event untouched now and then.
  std::vector<bool> run(const std::vector<fake::MouseStep>& steps, int end_ms = 2000) {
    // Returns one swallow decision for each step, in order. The clock goes on to end_ms after the
    // last step, so a button left down can still reach its long press.
    return fake::replay_mouse(
        keyboard.desktop, steps, [this](const MouseEvent& event) { return hooks->deliver(event).value(); }, end_ms);
  }
};

// Passing the same button twice gives the dual setup, where the length of the press picks the
// action. Different buttons split recording and freemode between them.
config::MouseTriggerConfig buttons(std::optional<MouseButton> recording, std::optional<MouseButton> freemode) {
  return {std::nullopt, recording, freemode};
}

// The swallowed list needs one entry for each step, presses and releases alike. An empty
// short_action leaves the choice to the default, which the first row shows to be a toggle.
struct MouseCase {
  const char* name;
  config::MouseTriggerConfig buttons;
  std::optional<HotkeyPressAction> short_action;
  std::vector<fake::MouseStep> steps;
  std::vector<bool> swallowed;
  std::vector<std::string> calls;
  std::optional<RecordingMode> already_recording;
};

// Each row becomes a test of its own, named after its name field, so names must be unique and made
// of letters, digits and underscores only.
class MouseScripts : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseScripts, ProduceTheTriggerCallsAndSwallowDecisions) {
  const MouseCase& c = GetParam();
  MouseScenario scenario(c.buttons);
  scenario.app.hotkeys.short_press_action = c.short_action;
  // The recording begins under a keyboard trigger's name, so these rows show what a mouse button
  // does to a recording it did not start.
  if (c.already_recording) scenario.app.begin(*c.already_recording, "keyboard_toggle");
  EXPECT_EQ(scenario.run(c.steps), c.swallowed);
  EXPECT_EQ(scenario.app.calls(), c.calls);
}

const MouseEvent side_down{MouseAction::down, kSide}, side_up{MouseAction::up, kSide};
const MouseEvent left_down{MouseAction::down, kLeft}, left_up{MouseAction::up, kLeft};

// In the dual rows the button is swallowed from press to release, except the left one, which
// always passes. With separate buttons the press passes at first, because it is not yet known to
// be a trigger, and only the release of one that acted is swallowed. For the freemode clicks that
// gives: down at 0 passes, up at 100 is swallowed and toggles, down at 700 is swallowed, up at 750
// passes. A freemode press of 600 ms is too long for a click, so both its events pass.
INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseScripts,
    testing::Values(
        MouseCase{"DualShortClicksToggle",
                  buttons(kMiddle, kMiddle),
                  std::nullopt,
                  {{0, middle_down}, {100, middle_up}, {800, middle_down}, {850, middle_up}},
                  {true, true, true, true},
                  {"start Toggle Hook mouse_toggle", "stop Hook"},
                  std::nullopt},
        MouseCase{"DualLongPressAsksTheAssistantUntilRelease",
                  buttons(kMiddle, kMiddle),
                  std::nullopt,
                  {{0, middle_down}, {1000, middle_up}},
                  {true, true},
                  {"start PressHold Hook mouse_presshold_assistant", "stop Hook"},
                  std::nullopt},
        MouseCase{"DualShortActionNoneDoesNothingButSwallows",
                  buttons(kMiddle, kMiddle),
                  HotkeyPressAction::None,
                  {{0, middle_down}, {100, middle_up}},
                  {true, true},
                  {},
                  std::nullopt},
        MouseCase{"DualOnTheLeftButtonNeverSwallows",
                  buttons(kLeft, kLeft),
                  std::nullopt,
                  {{0, left_down}, {100, left_up}},
                  {false, false},
                  {"start Toggle Hook mouse_toggle"},
                  std::nullopt},
        MouseCase{"DualReleaseStopsAKeyboardPressHold",
                  buttons(kMiddle, kMiddle),
                  std::nullopt,
                  {{0, middle_down}, {100, middle_up}},
                  {true, true},
                  {"stop Hook"},
                  RecordingMode::press_hold},
        MouseCase{"SeparateRecordingButtonRecordsWhileHeld",
                  buttons(kMiddle, kSide),
                  std::nullopt,
                  {{0, middle_down}, {900, middle_up}},
                  {false, true},
                  {"start PressHold Hook mouse_presshold", "stop Hook"},
                  std::nullopt},
        MouseCase{"SeparateRecordingButtonDuringToggleDoesNothing",
                  buttons(kMiddle, kSide),
                  std::nullopt,
                  {{0, middle_down}, {100, middle_up}},
                  {false, false},
                  {},
                  RecordingMode::toggle},
        MouseCase{"SeparateFreemodeClickTogglesAsMouse",
                  buttons(kMiddle, kSide),
                  std::nullopt,
                  {{0, side_down}, {100, side_up}, {700, side_down}, {750, side_up}},
                  {false, true, true, false},
                  {"start Toggle Hook mouse", "stop Hook"},
                  std::nullopt},
        MouseCase{"SeparateFreemodeHeld600msDoesNothing",
                  buttons(kMiddle, kSide),
                  std::nullopt,
                  {{0, side_down}, {600, side_up}},
                  {false, false},
                  {},
                  std::nullopt},
        MouseCase{"OtherButtonsPassUntouched",
                  buttons(kMiddle, kMiddle),
                  std::nullopt,
                  {{0, side_down}, {100, side_up}},
                  {false, false},
                  {},
                  std::nullopt}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST(MouseTrigger, ObserveOnlyRecordsClicksAndWheelsAndPassesEverything) {
  MouseScenario scenario(buttons(kMiddle, kMiddle), MouseMonitorMode::ObserveOnly);
  const MouseEvent wheel{MouseAction::wheel, std::nullopt};
  // The middle button is configured as a trigger, yet in this mode it starts nothing and passes.
  // Four events leave three entries: the two presses add a 2 each, the wheel adds a 3 and the
  // release adds nothing.
  EXPECT_EQ(scenario.run({{0, middle_down}, {100, middle_up}, {200, wheel}, {300, left_down}}),
            (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(scenario.app.calls().empty());
  EXPECT_EQ(scenario.app.recent_input, (std::vector<std::uint8_t>{2, 3, 2}));
}

TEST(MouseTrigger, LongPressStoresTheFocusForTheKeyboardTriggers) {
  MouseScenario scenario(buttons(kMiddle, kMiddle));
  FocusInfo browser;
  browser.app_name = "browser";
  scenario.keyboard.desktop.set_foreground(browser);
  // The button goes down and stays down while the clock runs to 400 ms, past the long-press limit.
  // The focus is then read from the keyboard triggers, which shows that the mouse stores it in the
  // state both share.
  scenario.run({{0, middle_down}}, 400);
  EXPECT_EQ(scenario.keyboard.triggers.get_last_focus_info()->app_name, "browser");
}

TEST(MouseTrigger, AfterAStopLateEventsPassUntouched) {
  MouseScenario scenario(buttons(kMiddle, kMiddle));
  scenario.mouse.stop_mouse_monitor_task();
  // Calls the hook procedure directly, because after the stop there is no hook thread left to
  // deliver through. It plays the part of an event that was already on its way when the monitor
  // stopped.
  const auto late = [&](const MouseEvent& event) { return scenario.mouse.mouse_trigger_hook(event); };
  EXPECT_EQ(fake::replay_mouse(scenario.keyboard.desktop, {{0, middle_down}, {100, middle_up}}, late, 2000),
            (std::vector<bool>{false, false}));
  EXPECT_TRUE(scenario.app.calls().empty());
}

TEST(MouseTrigger, DescribesTheConfiguredButtons) {
  // With no button set there is a text of its own. Otherwise only the configured parts are listed,
  // the recording button as the long press and the freemode button as the short one.
  EXPECT_EQ(describe_mouse_trigger_buttons(buttons(std::nullopt, std::nullopt)), "未配置鼠标按键");
  EXPECT_EQ(describe_mouse_trigger_buttons(buttons(kMiddle, kSide)), "长按: 中键, 短按: 侧键1");
  EXPECT_EQ(describe_mouse_trigger_buttons(buttons(std::nullopt, MouseButton::button5)), "短按: 侧键2");
}

TEST(MouseMonitorRequired, FollowsTheTriggerSwitchAndTotalRecallObservation) {
  config::AppConfig config = config::default_app_config();
  // A switch that was never set counts as off, and without the ai section there is no observation
  // either, so no monitor is needed.
  config.enable_mouse_trigger = std::nullopt;
  config.ai.reset();
  EXPECT_FALSE(mouse_monitor_required(config));

  config.enable_mouse_trigger = true;
  // Triggers are on but no buttons are stored, so the settings must fall back to the middle button
  // for both roles.
  config.mouse_trigger.reset();
  auto settings = mouse_monitor_required(config);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->trigger_actions_enabled);
  EXPECT_EQ(settings->mouse_trigger, buttons(kMiddle, kMiddle));

  // With the triggers off, Total Recall alone keeps the monitor required, but with trigger actions
  // disabled so that it only observes.
  config.enable_mouse_trigger = false;
  config.ai = config::AiConfig{};
  config.ai->memory_learning = config::MemoryLearningSettings{};
  config.ai->memory_learning->total_recall_enabled = true;
  settings = mouse_monitor_required(config);
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->trigger_actions_enabled);
  // total_recall_enabled is still true here; hiding the homepage is enough to end the need for
  // observation.
  config.ai->memory_learning->recall_homepage_visible = false;
  EXPECT_FALSE(mouse_monitor_required(config));
}

TEST(MouseMonitor, ApplyTwiceLeavesOneHookThreadAndStopEndsIt) {
  MouseScenario scenario(buttons(kMiddle, kMiddle));
  ASSERT_TRUE(scenario.hooks->wait_installed(1));
  const MouseMonitorSettings settings{true, buttons(kMiddle, kMiddle)};
  // Applying settings to a running monitor replaces its hook even when they are the same as
  // before. The constructor's install and these two make the three counted below, with one left
  // alive.
  ASSERT_TRUE(scenario.mouse.apply_mouse_monitor_config(scenario.keyboard.app, settings));
  ASSERT_TRUE(scenario.mouse.apply_mouse_monitor_config(scenario.keyboard.app, settings));
  ASSERT_TRUE(scenario.hooks->wait_installed(1));
  EXPECT_EQ(scenario.hooks->live_hooks(), 1);
  EXPECT_EQ(scenario.hooks->installs(), 3);
  EXPECT_TRUE(scenario.mouse.mouse_monitor_running());
  // A swallowed middle press shows that the remaining hook is connected to working triggers and is
  // not merely installed.
  EXPECT_EQ(scenario.hooks->deliver(middle_down), true);

  // Empty settings mean that no monitor is needed, so the same call that starts one also stops it.
  ASSERT_TRUE(scenario.mouse.apply_mouse_monitor_config(scenario.keyboard.app, std::nullopt));
  EXPECT_EQ(scenario.hooks->live_hooks(), 0);
  EXPECT_FALSE(scenario.mouse.mouse_monitor_running());
}

TEST(MouseMonitor, InstallFailureIsLoggedAndTheStartStillSucceeds) {
  auto hooks = std::make_shared<fake::FakeHookControl<MouseEvent>>();
  hooks->fail_installs("no display");
  TriggerScenario keyboard(unified({HotkeyKey::LAlt}));
  // The triggers are built here without MouseScenario, whose constructor expects an install to
  // succeed.
  MouseTriggers mouse({&keyboard.desktop, &keyboard.desktop, &keyboard.desktop, &keyboard.desktop,
                       &keyboard.desktop.clock()},
                      keyboard.triggers, [hooks] { return std::make_unique<fake::FakeMouseHook>(hooks); });
  log::Capture capture;
  EXPECT_TRUE(mouse.apply_mouse_monitor_config(keyboard.app, MouseMonitorSettings{true, buttons(kMiddle, kMiddle)}));
  // The start succeeds without passing on the hook's failure. Stopping the thread before reading
  // the log makes sure its message has been written.
  mouse.stop_mouse_monitor_thread();
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "[Mouse-Windows] Failed to install hook: no display"),
            messages.end());
}

}  // namespace
}  // namespace orvane::input::test
