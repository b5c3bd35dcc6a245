// The poll thread's iterations on the scripted key state: hotkeys without a
// hook, Escape edges, the fast Alt path and the contention report.
#include <gtest/gtest.h>

#include "log/log.h"
#include "trigger_fixture.h"

namespace orvane::input::test {
namespace {

using K = HotkeyKey;

TEST(KeyboardPoll, DrivesTheUnifiedHotkeyWithoutAHook) {
  struct Case {
    const char* name;
    int release_ms;
    std::vector<std::string> calls;
  };
  // Space goes down at 1 ms, so a release_ms of 299 puts its release at 300 ms and the hold at 299
  // ms, a toggle. Held for 800 ms, it starts a PressHold recording while still down, and the
  // release stops it.
  const Case cases[] = {
      {"299ms is short", 299, {"start Toggle Poll keyboard_toggle"}},
      {"long press records while held", 800, {"start PressHold Poll keyboard_presshold_assistant", "stop Poll"}},
  };
  for (const Case& c : cases) {
    TriggerScenario scenario(unified({K::LAlt, K::Space}));
    // The state carries what earlier iterations saw. Each case needs a fresh one, while
    // consecutive poll calls within a test must pass the same one or key edges and presses in
    // progress would be lost.
    KeyboardPollState poll;
    scenario.poll({{1, kLAlt, kDown}, {1, kSpace, kDown}, {c.release_ms + 1, kSpace, kUp}}, 0, 1200, poll);
    EXPECT_EQ(scenario.app->calls(), c.calls) << c.name;
  }
}

// Space is held from 10 to 310 ms, exactly 300. With starts refused, no long-press recording is
// running at the release that could hide a wrongly chosen toggle. Other calls are allowed; only
// one naming Toggle fails the test.
TEST(KeyboardPoll, ExactlyThreeHundredMillisecondsIsNotAShortPress) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  scenario.app->refuse_starts = true;  // the long-press timer's start is refused
  KeyboardPollState poll;
  scenario.poll({{10, kLAlt, kDown}, {10, kSpace, kDown}, {310, kSpace, kUp}}, 0, 600, poll);
  for (const auto& call : scenario.app->calls()) EXPECT_EQ(call.find("Toggle"), std::string::npos) << call;
}

TEST(KeyboardPoll, EscapeHeldDownIsRoutedOncePerPress) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  scenario.app->processing = true;
  KeyboardPollState poll;
  // The key state reads as down in every iteration up to 500 ms, yet a single cancel is expected,
  // so routing must follow the change from up to down and not the level.
  scenario.poll({{0, kEsc, kDown}, {500, kEsc, kUp}}, 0, 600, poll);
  EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"esc-cancel"});

  scenario.app->agent_active = true;
  // Escape goes down twice here, at 700 and 1000 ms, during one agent run. Only the first press
  // adds a request, since a run is asked to stop once.
  scenario.poll({{700, kEsc, kDown}, {900, kEsc, kUp}, {1000, kEsc, kDown}}, 700, 1100, poll);
  EXPECT_EQ(scenario.app->calls(), (std::vector<std::string>{"esc-cancel", "agent-cancel-requested"}));
}

TEST(KeyboardPoll, EscapeInCaptureModeIsNotRouted) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  // Processing is on, which made Escape cancel in the test above, so the empty call list is due to
  // capture mode alone.
  scenario.app->processing = true;
  ASSERT_TRUE(scenario.triggers.hotkey_capture_mode_start());
  KeyboardPollState poll;
  scenario.poll({{0, kEsc, kDown}}, 0, 50, poll);
  EXPECT_TRUE(scenario.app->calls().empty());
}

TEST(KeyboardPoll, FastAltPathEventsDecideAShortPress) {
  TriggerScenario scenario(unified({K::RAlt}));
  // The fast path is set up by hand because no monitor start loads it here. The hook compares
  // against this key code, and both fields are needed before it takes ownership of the key.
  scenario.triggers.fast().vk = kRAlt;
  scenario.triggers.fast().enabled = true;
  KeyboardPollState poll;
  // The hook swallows both owned events without the mutex and queues them.
  scenario.desktop.advance_to(std::chrono::milliseconds(5));
  EXPECT_TRUE(scenario.triggers.keyboard_hook_proc({kRAlt, KeyAction::down}));
  scenario.desktop.set_down(kRAlt, true);
  // The poll picks up the queued press here and the release in the second call. The events lie at
  // 5 and 105 ms, a 100 ms press, and the toggle is reported with Poll as its source although the
  // hook saw the keys.
  scenario.poll({}, 10, 100, poll);
  scenario.desktop.advance_to(std::chrono::milliseconds(105));
  EXPECT_TRUE(scenario.triggers.keyboard_hook_proc({kRAlt, KeyAction::up}));
  scenario.desktop.set_down(kRAlt, false);
  scenario.poll({}, 110, 200, poll);
  EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"start Toggle Poll keyboard_toggle"});
}

// xdotool's "keydown Alt_R" presses Alt_L with it; a person may hold another
// modifier. Releasing that key while (or just after) the owned key goes up
// must not end the press the poll thread is timing.
TEST(KeyboardPoll, AFastAltTapWithAnotherKeyReleasedAroundItIsStillAShortPress) {
  for (const bool other_first : {true, false}) {
    SCOPED_TRACE(other_first ? "other key released first" : "owned key released first");
    TriggerScenario scenario(unified({K::RAlt}));
    scenario.triggers.fast().vk = kRAlt;
    scenario.triggers.fast().enabled = true;
    KeyboardPollState poll;
    // Moves the clock first so that the event is taken at at_ms, then passes it to the hook
    // procedure directly, as the desktop would.
    auto key = [&](int at_ms, std::uint32_t vk, KeyAction action) {
      scenario.desktop.advance_to(std::chrono::milliseconds(at_ms));
      (void)scenario.triggers.keyboard_hook_proc({vk, action});
      // The owned key is swallowed, so the key state never shows it down.
      if (vk != kRAlt) scenario.desktop.set_down(vk, action == KeyAction::down);
    };
    key(0, kLAlt, kDown);
    key(3, kRAlt, kDown);
    // The poll runs while both keys are held, so the press is already being timed when the
    // releases arrive. The owned key is down from 3 ms to 81 or 82 ms, well short of a long press
    // in either order.
    scenario.poll({}, 10, 80, poll);
    key(81, other_first ? kLAlt : kRAlt, kUp);
    key(82, other_first ? kRAlt : kLAlt, kUp);
    scenario.poll({}, 90, 200, poll);
    EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"start Toggle Poll keyboard_toggle"});
  }
}

// A toggle's too-soon window runs by the desktop's clock between the
// keys, not by when our threads read them (late on a busy machine).
TEST(KeyboardPoll, TheTooSoonWindowOfAFastAltToggleIsCountedByTheDesktopsClock) {
  struct Case {
    const char* name;
    int second_press_desktop_ms;
    int second_press_seen_ms;
    std::vector<std::string> calls;
  };
  // The first release has desktop time 80 and is read at 600 ms. In the first case the next press
  // is 620 ms later by the desktop but only 110 ms later as read, and must stop the recording. In
  // the second it is 300 ms later by the desktop but 700 ms as read, and must be ignored. Using
  // the reading times would swap both results.
  const Case cases[] = {
      {"release read late, next press 620 ms after it", 700, 710,
       {"start Toggle Poll keyboard_toggle", "stop Poll"}},
      {"next press read late, 300 ms after the release", 380, 1300, {"start Toggle Poll keyboard_toggle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerScenario scenario(unified({K::RAlt}));
    scenario.triggers.fast().vk = kRAlt;
    scenario.triggers.fast().enabled = true;
    KeyboardPollState poll;
    // Takes two times for one event: the clock moves to the moment our side sees it, while the
    // event carries the time the desktop gave it.
    auto key = [&](int seen_ms, int desktop_ms, KeyAction action) {
      scenario.desktop.advance_to(std::chrono::milliseconds(seen_ms));
      KeyEvent event{kRAlt, action};
      event.desktop_time_ms = static_cast<std::uint32_t>(desktop_ms);
      EXPECT_TRUE(scenario.triggers.keyboard_hook_proc(event));
    };
    key(5, 0, kDown);
    scenario.poll({}, 10, 590, poll);
    // The press lasted 80 ms by the desktop although its two events are read 595 ms apart, and it
    // must still count as a short one.
    key(600, 80, kUp);
    scenario.poll({}, 600, c.second_press_seen_ms - 10, poll);
    ASSERT_EQ(scenario.app->calls(), std::vector<std::string>{"start Toggle Poll keyboard_toggle"});
    // Only the press is sent, with no release after it, so the stop expected in the first case
    // comes from the key going down.
    key(c.second_press_seen_ms, c.second_press_desktop_ms, kDown);
    scenario.poll({}, c.second_press_seen_ms, c.second_press_seen_ms + 100, poll);
    EXPECT_EQ(scenario.app->calls(), c.calls);
  }
}

TEST(KeyboardPoll, LostFastEventResetsThePressAndRecoversAfterRelease) {
  TriggerScenario scenario(unified({K::RAlt}));
  FastAltPath& fast = scenario.triggers.fast();
  fast.vk = kRAlt;
  fast.enabled = true;
  log::Capture capture;
  KeyboardPollState poll;
  EXPECT_TRUE(scenario.triggers.keyboard_hook_proc({kRAlt, KeyAction::down}));
  // The key state has to show the key down here, because recovery lasts until the key is seen to
  // be up. The poll up to 400 ms goes beyond the long-press limit, so a press that had not been
  // dropped would have started a recording.
  scenario.desktop.set_down(kRAlt, true);
  fast.event_lost = true;  // as if the queue had been full
  scenario.poll({}, 0, 400, poll);
  EXPECT_TRUE(poll.fast_recovering);
  EXPECT_TRUE(scenario.triggers.keyboard_hook_proc({kRAlt, KeyAction::up}));
  scenario.desktop.set_down(kRAlt, false);
  // The release was swallowed and queued as well, but it belongs to the abandoned press and must
  // not turn into a toggle. It only ends the recovery, which is counted and logged once.
  scenario.poll({}, 410, 500, poll);
  EXPECT_TRUE(scenario.app->calls().empty());
  EXPECT_EQ(fast.resyncs.load(), 1u);
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "[Keyboard-FastAlt] Event loss recovered after release: dropped_total=1, resync_total=1"),
            messages.end());
}

TEST(KeyboardPoll, ContentionIsReportedFirstThenInStepsOfFifty) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  log::Capture capture;
  KeyboardPollState poll;
  // Sets the running total of misses and then polls a hundred times to give the report its turn.
  // The clock does not move, so the reports cannot depend on elapsed time.
  auto run_100 = [&](std::uint64_t misses) {
    scenario.triggers.fast().hook_lock_misses = misses;
    for (int i = 0; i < 100; ++i) scenario.triggers.poll_iteration(poll);
  };
  // The first total, 3, is reported at once. At 40 the growth since that report is 37 and nothing
  // is logged; at 53 it is 50, which is reported with the growth counted from 3.
  run_100(3);
  run_100(40);
  run_100(53);
  std::vector<std::string> reports;
  for (const auto& message : capture.messages())
    if (message.starts_with("[Keyboard-Windows] Hook lock contention")) reports.push_back(message);
  EXPECT_EQ(reports, (std::vector<std::string>{"[Keyboard-Windows] Hook lock contention observed: delta=3, total=3",
                                               "[Keyboard-Windows] Hook lock contention observed: delta=50, total=53"}));
}

TEST(KeyboardPoll, ContentionTestDelayAcceptsOnlyPlainDigits) {
  // One leading plus is accepted, but a minus, a unit, no digits or an unset variable gives no
  // value. The largest 64-bit number still parses, and one more is rejected and not wrapped round
  // to zero.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"25", 25},          {"+25", 25},         {"-5", std::nullopt}, {"25ms", std::nullopt},
      {"", std::nullopt},  {"+", std::nullopt}, {nullptr, std::nullopt},
      {"18446744073709551615", UINT64_MAX},     {"18446744073709551616", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_contention_test_ms(text), expected) << (text ? text : "unset");
}

TEST(KeyboardTriggers, CaptureModeAndCancelResetFailRatherThanWaitForTheMutex) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  log::Capture capture;
  {
    // The calls below come from the thread that already holds the mutex, so any of them that
    // waited for it would hang the test.
    std::lock_guard held(scenario.triggers.mutex());
    EXPECT_EQ(scenario.triggers.hotkey_capture_mode_start().error(), "Failed to lock HOOK_STATE");
    EXPECT_EQ(scenario.triggers.hotkey_capture_mode_stop().error(), "Failed to lock HOOK_STATE");
    scenario.triggers.reset_hook_state_on_cancel();
    EXPECT_FALSE(scenario.triggers.get_last_focus_info());
    // The hook passes events while another thread holds the state.
    EXPECT_FALSE(scenario.triggers.keyboard_hook_proc({kSpace, KeyAction::down}));
  }
  // Only the hook procedure adds to the misses; the failed capture, cancel and focus calls before
  // it do not.
  EXPECT_EQ(scenario.triggers.fast().hook_lock_misses.load(), 1u);
  const auto messages = capture.messages();
  // The two capture calls failed earlier yet the cancel message comes first, so they report
  // through their return value without logging.
  EXPECT_EQ(messages[0], "[Keyboard] Failed to lock HOOK_STATE during cancel - state may be inconsistent");
  EXPECT_EQ(messages[1], "[FocusInfo] Failed to get lock to retrieve focus info");
}

TEST(KeyboardTriggers, EscapeRouting) {
  struct Case {
    const char* name;
    bool recording;
    bool agent;
    bool injecting;
    bool esc_enabled;
    bool swallowed;
    std::vector<std::string> calls;
    bool card = false;  // the agent run's approval card waits
  };
  // Each row gives the state at the first Escape, whether that press is swallowed, and the calls
  // made after two presses. In the last row the first press ends the recording and the second
  // declines the card, so the agent run itself is not asked to stop.
  const Case cases[] = {
      {"recording is cancelled and the key swallowed", true, false, false, true, true, {"esc-cancel"}},
      {"idle passes", false, false, false, true, false, {}},
      {"agent run is asked to stop, key still passes", false, true, false, true, false, {"agent-cancel-requested"}},
      {"our own typing is ignored", true, true, true, true, false, {}},
      {"cancel disabled still stops the agent", true, true, false, false, false, {"agent-cancel-requested"}},
      {"a waiting card is declined, not the run, and the key swallowed", false, true, false, true, true,
       {"decline-card", "decline-card"}, true},
      {"a recording started while a card waits is cancelled first", true, true, false, true, true,
       {"esc-cancel", "decline-card"}, true},
  };
  for (const Case& c : cases) {
    TriggerScenario scenario(unified({K::LAlt, K::Space}));
    if (c.recording) scenario.app->begin(RecordingMode::toggle, "keyboard_toggle");
    scenario.app->agent_active = c.agent;
    scenario.app->injecting_keys = c.injecting;
    scenario.app->esc_cancel_enabled = c.esc_enabled;
    scenario.app->card_waiting = c.card;
    // Only the press can be swallowed; the release at 50 ms passes in every row.
    EXPECT_EQ(scenario.run({{0, kEsc, kDown}, {50, kEsc, kUp}}), (std::vector<bool>{c.swallowed, false})) << c.name;
    // A second Escape during the same agent run asks once only.
    scenario.run({{100, kEsc, kDown}, {150, kEsc, kUp}});
    EXPECT_EQ(scenario.app->calls(), c.calls) << c.name;
  }
}

TEST(KeyboardTriggers, TypingFeedsTotalRecallButHotkeysAndSyntheticKeysDoNot) {
  TriggerScenario scenario(unified({K::LAlt, K::Space}));
  scenario.app->observation = true;
  // The fourth value in a step marks it as synthetic. Of the ten events only two leave an entry,
  // so releases, the hotkey's LAlt and the synthetic A must add nothing.
  scenario.run({{0, kA, kDown}, {10, kA, kUp}, {20, kLAlt, kDown}, {30, kLAlt, kUp}, {40, kEnter, kDown},
                {50, kEnter, kUp}, {60, kA, kDown, true}, {70, kA, kUp, true}, {80, kLShift, kDown},
                {90, kLShift, kUp}});
  EXPECT_EQ(scenario.app->recent_input, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(scenario.app->calls(), std::vector<std::string>{"send-detection"});
}

}  // namespace
}  // namespace orvane::input::test
