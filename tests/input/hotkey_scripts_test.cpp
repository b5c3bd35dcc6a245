// Timed key scripts through the hook procedure: which recordings start and
// stop, with which trigger source, and which key events are swallowed.
#include <gtest/gtest.h>

#include <algorithm>

#include "log/log.h"
#include "trigger_fixture.h"

namespace orvane::input::test {
namespace {

using config::HotkeyPressAction;
using config::HotkeyPressMode;
using K = HotkeyKey;

struct ScriptCase {
  const char* name;
  config::HotkeyConfig hotkeys;
  std::vector<fake::KeyStep> steps;
  std::vector<bool> swallowed;
  std::vector<std::string> calls;
};

config::HotkeyConfig with_actions(config::HotkeyConfig hotkeys, HotkeyPressAction short_action,
                                  HotkeyPressAction long_action) {
  hotkeys.short_press_action = short_action;
  hotkeys.long_press_action = long_action;
  return hotkeys;
}

config::HotkeyConfig legacy(std::optional<config::HotkeyCombo> recording, std::optional<config::HotkeyCombo> freemode) {
  config::HotkeyConfig hotkeys;
  hotkeys.recording_hotkey = std::move(recording);
  hotkeys.freemode_hotkey = std::move(freemode);
  return hotkeys;
}

class HotkeyScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(HotkeyScripts, ProduceTheTriggerCallsAndSwallowDecisions) {
  const ScriptCase& c = GetParam();
  TriggerScenario scenario(c.hotkeys);
  const std::vector<bool> swallowed = scenario.run(c.steps);
  EXPECT_EQ(swallowed, c.swallowed);
  EXPECT_EQ(scenario.app->calls(), c.calls);
}

const auto alt_space = unified({K::LAlt, K::Space});

INSTANTIATE_TEST_SUITE_P(
    Keyboard, HotkeyScripts,
    testing::Values(
        ScriptCase{"AltSpaceShortPressStartsToggleDictation",
                   alt_space,
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {200, kSpace, kUp}, {250, kLAlt, kUp}},
                   {false, true, true, false},
                   {"start Toggle Hook keyboard_toggle"}},
        ScriptCase{"AltSpaceLongPressStartsPressHoldAndReleaseStops",
                   alt_space,
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {600, kSpace, kUp}, {650, kLAlt, kUp}},
                   {false, true, false, false},
                   {"start PressHold Hook keyboard_presshold_assistant", "stop Hook"}},
        ScriptCase{"LongPressRecordModeShortPressAsksTheAssistant",
                   unified({K::LAlt, K::Space}, HotkeyPressMode::LongPressRecord),
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {120, kSpace, kUp}, {130, kLAlt, kUp}},
                   {false, true, true, false},
                   {"start Toggle Hook keyboard_toggle_assistant"}},
        ScriptCase{"LongPressRecordModeLongPressDictates",
                   unified({K::LAlt, K::Space}, HotkeyPressMode::LongPressRecord),
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {700, kSpace, kUp}, {710, kLAlt, kUp}},
                   {false, true, false, false},
                   {"start PressHold Hook keyboard_presshold", "stop Hook"}},
        ScriptCase{"SecondPressWithin500msOfToggleStartIsIgnoredLaterOneStops",
                   alt_space,
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {100, kSpace, kUp}, {110, kLAlt, kUp},
                    {300, kLAlt, kDown}, {320, kSpace, kDown}, {340, kSpace, kUp}, {350, kLAlt, kUp},
                    {800, kLAlt, kDown}, {820, kSpace, kDown}, {840, kSpace, kUp}, {850, kLAlt, kUp}},
                   {false, true, true, false, false, true, true, false, false, true, false, false},
                   {"start Toggle Hook keyboard_toggle", "stop Hook"}},
        ScriptCase{"ChordNotCompletedWithin500msMatchesNothing",
                   unified({K::LCtrl, K::Space}),
                   {{0, kLCtrl, kDown}, {600, kSpace, kDown}, {650, kSpace, kUp}, {660, kLCtrl, kUp}},
                   {false, false, false, false},
                   {}},
        ScriptCase{"AutoRepeatRestartsAnExpiredChord",
                   unified({K::LCtrl, K::Space}),
                   {{0, kLCtrl, kDown}, {300, kLCtrl, kDown}, {550, kLCtrl, kDown}, {600, kSpace, kDown},
                    {650, kSpace, kUp}, {660, kLCtrl, kUp}},
                   {false, false, false, true, true, false},
                   {"start Toggle Hook keyboard_toggle"}},
        ScriptCase{"ExtraHeldKeyIsNotAnExactMatch",
                   unified({K::LCtrl, K::Space}),
                   {{0, kLShift, kDown}, {10, kLCtrl, kDown}, {20, kSpace, kDown}, {50, kSpace, kUp},
                    {60, kLCtrl, kUp}, {70, kLShift, kUp}},
                   {false, false, false, false, false, false},
                   {}},
        ScriptCase{"BothPressActionsNoneNeitherStartsNorSwallows",
                   with_actions(alt_space, HotkeyPressAction::None, HotkeyPressAction::None),
                   {{0, kLAlt, kDown}, {50, kSpace, kDown}, {100, kSpace, kUp}, {110, kLAlt, kUp}},
                   {false, false, false, false},
                   {}},
        ScriptCase{"SingleRightAltShortPress",
                   unified({K::RAlt}),
                   {{0, kRAlt, kDown}, {100, kRAlt, kUp}},
                   {true, false},
                   {"start Toggle Hook keyboard_toggle"}},
        ScriptCase{"OwnSyntheticKeysNeverTrigger",
                   alt_space,
                   {{0, kLAlt, kDown, true, true}, {50, kSpace, kDown, true, true}, {100, kSpace, kUp, true, true},
                    {110, kLAlt, kUp, true, true}},
                   {false, false, false, false},
                   {}},
        ScriptCase{"OtherProgramsSyntheticKeysTrigger",
                   alt_space,
                   {{0, kLAlt, kDown, true}, {50, kSpace, kDown, true}, {100, kSpace, kUp, true},
                    {110, kLAlt, kUp, true}},
                   {false, true, true, false},
                   {"start Toggle Hook keyboard_toggle"}},
        ScriptCase{"LegacyPressHoldRecordsWhileHeld",
                   legacy(combo({K::LCtrl, K::LWin}), std::nullopt),
                   {{0, kLCtrl, kDown}, {30, kLWin, kDown}, {900, kLWin, kUp}, {910, kLCtrl, kUp}},
                   {false, true, false, false},
                   {"start PressHold Hook keyboard_presshold", "stop Hook"}},
        ScriptCase{"LegacyFreemodeShortPressToggles",
                   legacy(std::nullopt, combo({K::F9})),
                   {{0, kF9, kDown}, {100, kF9, kUp}, {700, kF9, kDown}, {760, kF9, kUp}},
                   {true, true, true, false},
                   {"start Toggle Hook keyboard_toggle", "stop Hook"}},
        ScriptCase{"LegacyFreemodeLongPressAsksTheAssistant",
                   legacy(std::nullopt, combo({K::F9})),
                   {{0, kF9, kDown}, {500, kF9, kUp}},
                   {true, false},
                   {"start PressHold Hook keyboard_freemode_presshold", "stop Hook"}},
        ScriptCase{"UnblockedHotkeyStartsButPassesItsKeys",
                   legacy(std::nullopt, combo({K::F9}, false)),
                   {{0, kF9, kDown}, {100, kF9, kUp}},
                   {false, false},
                   {"start Toggle Hook keyboard_toggle"}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(HotkeyScript, DualModePressMasksTheMenuAndCapturesFocus) {
  TriggerScenario scenario(alt_space);
  FocusInfo editor;
  editor.app_name = "editor";
  scenario.desktop.set_foreground(editor);
  scenario.run({{0, kLAlt, kDown}, {50, kSpace, kDown}}, 100);
  const auto sent = scenario.desktop.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].vk, kVkMenuMask);
  EXPECT_TRUE(sent[0].down);
  EXPECT_FALSE(sent[1].down);
  EXPECT_EQ(scenario.triggers.get_last_focus_info()->app_name, "editor");
}

TEST(HotkeyScript, RefusedStartResetsTheKeyboardRecording) {
  TriggerScenario scenario(alt_space);
  scenario.app->refuse_starts = true;
  scenario.run({{0, kLAlt, kDown}, {50, kSpace, kDown}, {100, kSpace, kUp}}, 200);
  EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"start Toggle Hook keyboard_toggle"});
  const HookState state = scenario.triggers.snapshot();
  EXPECT_FALSE(state.recording_active);
  EXPECT_EQ(state.active_mode, RecordingMode::none);
  EXPECT_FALSE(state.toggle_started_at);
}

// A press's length is the desktop's: a release the hook reads 300 ms late
// (a busy machine) still ends a 100 ms tap as a short press.
TEST(HotkeyScript, ATapWhoseReleaseIsReadLateIsShortByTheDesktopsClock) {
  TriggerScenario scenario(alt_space);
  auto key = [&](int seen_ms, int desktop_ms, std::uint32_t vk, KeyAction action) {
    scenario.desktop.advance_to(std::chrono::milliseconds(seen_ms));
    KeyEvent event{vk, action};
    event.desktop_time_ms = static_cast<std::uint32_t>(desktop_ms);
    (void)scenario.triggers.keyboard_hook_proc(event);
  };
  key(0, 1000, kLAlt, kDown);
  scenario.desktop.set_down(kLAlt, true);
  key(10, 1010, kSpace, kDown);
  scenario.desktop.set_down(kSpace, true);
  scenario.desktop.advance_to(std::chrono::milliseconds(110));
  scenario.desktop.set_down(kSpace, false);  // released on the desktop, not yet read
  key(410, 1110, kSpace, kUp);
  EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"start Toggle Hook keyboard_toggle"});
}

TEST(HotkeyScript, MouseStartedPressHoldIsNotStoppedByReleasingTheUnifiedHotkey) {
  TriggerScenario scenario(alt_space);
  scenario.app->begin(RecordingMode::press_hold, "mouse_presshold");
  scenario.run({{0, kLAlt, kDown}, {50, kSpace, kDown}, {100, kSpace, kUp}, {110, kLAlt, kUp}}, 200);
  EXPECT_TRUE(scenario.app->calls().empty());
  EXPECT_TRUE(scenario.app->is_recording());
}

TEST(HotkeyScript, StaleTimerOfAnEarlierPressDoesNothing) {
  TriggerScenario scenario(unified({K::F9}));
  scenario.app->refuse_starts = true;
  log::Capture capture;
  scenario.run({{0, kF9, kDown}, {50, kF9, kUp}, {100, kF9, kDown}, {150, kF9, kUp}}, 600);
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "[Unified-Hotkey] Stale timer (gen 1 vs current 2), skipping"),
            messages.end());
  EXPECT_EQ(scenario.app->calls().size(), 2u);  // the two refused short presses, no long press
}

}  // namespace
}  // namespace orvane::input::test
