#include "total_recall/observer/observer.h"

#include <gtest/gtest.h>

#include "observer_fixture.h"

namespace orvane::total_recall {
namespace {

using namespace testing;
using enum CaptureTrigger;

const input::FocusInfo kAlice = window_of("WeChat", 1, "Alice");
const input::FocusInfo kBob = window_of("WeChat", 2, "Bob");
const input::FocusInfo kEditor = window_of("gedit", 9, "notes.txt");

struct Observer : ::testing::Test, ObserverFixture {
  void SetUp() override {
    show(kAlice);
    show(kBob);
    show(kEditor);
    host.foreground = kAlice;
    tick();  // Alice's window is new: window_focus
    ASSERT_EQ(stored_triggers(), std::vector{window_focus});
    added.clear();
  }
  void push(RecentInputCode code) { channels.recent_input.push(static_cast<std::uint8_t>(code)); }
};

TEST_F(Observer, AClickFiresBeforeTheTypingPauseOfTheSameTick) {
  tick(2s);  // past the cooldown
  push(RecentInputCode::key);
  push(RecentInputCode::button);
  tick();  // both read: dated by this tick
  EXPECT_TRUE(added.empty()) << "a click waits 200 ms";
  repaint(1);
  tick();
  EXPECT_EQ(stored_triggers(), std::vector{click});
  repaint(1);
  tick();
  EXPECT_EQ(stored_triggers(), std::vector{click}) << "the cooldown holds the typing pause";
  tick();
  EXPECT_EQ(stored_triggers(), (std::vector{click, typing_pause}));
  tick(5s);
  EXPECT_EQ(added.size(), 2u) << "each activity fires once";
}

TEST_F(Observer, ATitleChangeFiresWithinTheCooldownButTwoUntitledWindowsAreOne) {
  host.foreground = kBob;
  tick(100ms);
  EXPECT_EQ(stored_triggers(), std::vector{window_focus});

  const auto untitled_a = window_of("WeChat", 3, std::nullopt);
  const auto untitled_b = window_of("WeChat", 4, " ");
  show(untitled_a);
  show(untitled_b);
  host.foreground = untitled_a;
  tick();
  host.foreground = untitled_b;
  tick(2s);
  EXPECT_EQ(stored_triggers(), (std::vector{window_focus, window_focus})) << "both are WeChat:wechat-window";
}

TEST_F(Observer, OnlyThreeWholeSecondsAwayForgetTheWindow) {
  host.foreground = kEditor;
  tick();  // the first tick elsewhere
  tick(2900ms);
  host.foreground = kAlice;
  tick();
  EXPECT_TRUE(added.empty()) << "2.9 s away count as two whole seconds";
  EXPECT_TRUE(run.skips.logged_counts.empty()) << "not even a repeated window_focus";

  host.foreground = kEditor;
  push(RecentInputCode::key);
  tick();
  tick(3s);
  host.foreground = kAlice;
  repaint(1);  // the same picture again would repeat the anchor
  tick();
  tick(2s);
  EXPECT_EQ(stored_triggers(), std::vector{window_focus}) << "back after 3 s: no typing pause from before";
}

TEST_F(Observer, RequestsUseTheirOwnFocus) {
  host.foreground = kEditor;
  channels.requests.push({kBob, enter_send});                       // behind another window
  channels.requests.push({std::nullopt, voice_input_paste});       // never the window in front
  channels.requests.push({kEditor, voice_assistant_paste});         // no target
  host.foreground = kAlice;
  tick(2s);
  EXPECT_EQ(stored_triggers(), std::vector{enter_send});
  EXPECT_EQ(added[0].window, "Bob");
  EXPECT_EQ(skips(voice_input_paste, CaptureSkipReason::focus_unavailable), 1u);
  EXPECT_EQ(skips(voice_assistant_paste, CaptureSkipReason::non_target_app), 1u);
}

TEST_F(Observer, SwitchedOffCountsRequestsAndForgetsInput) {
  host.settings->observation_enabled = false;
  channels.requests.push({kAlice, voice_input_paste});
  push(RecentInputCode::button);
  push(RecentInputCode::key);
  tick(2s);
  EXPECT_EQ(skips(voice_input_paste, CaptureSkipReason::disabled), 1u);
  host.settings->observation_enabled = true;
  tick();
  repaint(1);
  tick(2s);
  tick(2s);
  EXPECT_EQ(stored_triggers(), std::vector{window_focus}) << "only the window, seen afresh";
}

TEST_F(Observer, UnreadableSettingsDropTheRequestsUncounted) {
  host.settings.reset();
  channels.requests.push({kAlice, enter_send});
  tick(2s);
  host.settings = CaptureSettings{true, {"wechat"}, {}};
  tick(2s);
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(run.skips.logged_counts.empty());
}

TEST_F(Observer, ARecordingStartedInATargetKeepsTheUserInside) {
  TotalRecallEvent pending;
  pending.id = "e";
  pending.app = "WeChat";
  segments.observe_event(pending);
  host.foreground.reset();
  host.busy = true;
  host.hotkey_focus = kAlice;  // no saved recording focus: the hotkey's
  tick();
  EXPECT_FALSE(segments.left_app_at());
  host.busy = false;
  host.hotkey_focus.reset();
  tick();
  EXPECT_TRUE(segments.left_app_at());
  host.foreground = kAlice;
  tick();
  EXPECT_FALSE(segments.left_app_at());
}

}  // namespace
}  // namespace orvane::total_recall
