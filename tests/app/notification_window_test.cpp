/*
 * Presents, hides and types through the notification card on a fake window system, then checks
 * what the fake recorded: position, size, focus and delivered events. The runtime has no worker
 * threads and a virtual clock, so a test drives each task itself and no real time passes. Focus
 * links the calls: a card that took the keyboard may pass typed text on, and hiding it ends that.
 */
#include <gtest/gtest.h>

#include "result_text.h"

#include "app/windows/notification_window.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::app::windows {
namespace {

using platform::fake::DeliveredEvent;

struct NotificationFixture : ::testing::Test {
  NotificationFixture() {
    // The windows must exist before the overlay can be moved; its fixed place makes the card's
    // expected position a constant.
    windows->create_windows();
    (void)windows->fake_window("overlay")->set_position({880, 970});
  }
  // Works once per test, since it expects that no event has been delivered yet when the card's
  // task first goes idle.
  Result<void> present(std::string kind, std::optional<std::string> detail) {
    auto task = runtime.spawn(present_notification(*windows, events, std::move(kind), std::move(detail)));
    runtime.run_until_idle();
    EXPECT_TRUE(windows->delivered().empty());  // the event waits 50 ms for the page
    runtime.advance(std::chrono::milliseconds(50));
    runtime.run_until_idle();
    // The outer value() unwraps the join, leaving the presentation's own result for the test to
    // judge.
    return std::move(task).join().value();
  }

  // The runtime is declared last and so destroyed first, before the windows and event bus its
  // tasks refer to.
  std::shared_ptr<platform::fake::FakeWindowSystem> windows = std::make_shared<platform::fake::FakeWindowSystem>();
  core::EventBus events{windows};
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
};

TEST_F(NotificationFixture, SizesPlacesShowsAndTellsOnlyTheCard) {
  int main_listener_calls = 0;
  // A listener on the application's side must stay silent, because the event is addressed to the
  // card's window alone.
  events.listen("show-asr-error-notification", [&](std::string_view) { ++main_listener_calls; });
  ASSERT_TRUE(present("asr-error", "网络错误"));
  auto card = windows->fake_window("notification");
  EXPECT_TRUE(card->visible());
  EXPECT_TRUE(card->always_on_top());
  // At a scale of 1 the card spans x 750 to 1170, with its middle at 960, and its bottom edge is
  // at 769 + 200 = 969, just above the overlay's top at 970.
  EXPECT_EQ(card->position(), (platform::PhysicalPosition{750, 769}));
  EXPECT_EQ(card->logical_size(), (platform::LogicalSize{420, 200}));
  EXPECT_EQ(windows->delivered(),
            (std::vector<DeliveredEvent>{{"notification", "show-asr-error-notification", "\"网络错误\""}}));
  EXPECT_EQ(main_listener_calls, 0);
}

// A card that asks the user takes the keyboard while it shows; a hint never does.
TEST_F(NotificationFixture, OnlyTheApprovalCardTakesTheFocus) {
  auto card = windows->fake_window("notification");
  ASSERT_TRUE(present("agent-approval", R"({"approvalId":"a-1","tool":"http_request","address":"https://x.example"})"));
  EXPECT_TRUE(card->focused());
  EXPECT_EQ(card->logical_size(), (platform::LogicalSize{420, 200}));
  ASSERT_TRUE(hide_notification(*windows));
  EXPECT_FALSE(card->focused());
  // The card is focused without a plain "set_focus" request ever being recorded.
  for (const std::string& request : card->requests()) EXPECT_NE(request, "set_focus");
}

// A key typed into the card that took the keyboard goes on to the window the
// user was in: the card lets the keyboard go first, then the text is typed.
TEST_F(NotificationFixture, TypedTextGoesOnOnlyFromACardThatTookTheKeyboard) {
  auto card = windows->fake_window("notification");
  std::vector<std::string> typed;
  auto pass = [&](std::string text) {
    auto task = runtime.spawn(pass_key_on(*windows, std::move(text), [&](std::string_view text) -> Result<void> {
      EXPECT_FALSE(card->focused());  // typed into the user's window, never into the card
      typed.emplace_back(text);
      return {};
    }));
    runtime.run_until_idle();
    return std::move(task).join().value();
  };
  // Being visible is not enough to pass text on.
  ASSERT_TRUE(card->show());  // a hint, which never takes the keyboard
  EXPECT_EQ(test::error_of(pass("o")), "The card has not had the keyboard: nothing to pass on");
  ASSERT_TRUE(card->hide());

  ASSERT_TRUE(present("agent-approval", R"({"approvalId":"a-1","tool":"http_request","address":"https://x.example"})"));
  ASSERT_TRUE(card->focused());
  EXPECT_TRUE(pass("o"));
  // The first pass already gave the focus away, yet the second is accepted: having taken the
  // keyboard counts until the card is hidden.
  EXPECT_TRUE(pass("k 好"));  // keys that came while the keyboard was on its way back
  EXPECT_EQ(typed, (std::vector<std::string>{"o", "k 好"}));
  EXPECT_TRUE(card->visible());

  // Empty text, control characters, 33 letters and broken UTF-8 are each refused, the last with
  // its own message; the final count of two shows none of them was typed.
  for (const std::string& text : std::vector<std::string>{"", "\n", "a\x7f", std::string(33, 'a'), "\xff"})
    EXPECT_EQ(test::error_of(pass(text)), text == "\xff" ? "The text to pass on is not UTF-8"
                                                          : "Only a few plain characters are passed on")
        << text;
  ASSERT_TRUE(hide_notification(*windows));
  EXPECT_EQ(test::error_of(pass("o")), "The card has not had the keyboard: nothing to pass on");
  EXPECT_EQ(typed.size(), 2u);
}

TEST_F(NotificationFixture, AHintNeverTakesTheFocus) {
  ASSERT_TRUE(present("warning", std::nullopt));
  auto card = windows->fake_window("notification");
  EXPECT_TRUE(card->visible());
  EXPECT_FALSE(card->focused());
}

TEST_F(NotificationFixture, KindsWithoutDetailSendNoPayload) {
  // This kind is given a detail, but the page receives null: the detail is dropped.
  ASSERT_TRUE(present("device-error", "USB Mic"));
  EXPECT_EQ(windows->delivered(),
            (std::vector<DeliveredEvent>{{"notification", "show-device-error-notification", "null"}}));
}

TEST_F(NotificationFixture, FailuresNameTheMissingPiece) {
  // The failure comes before the 50 ms wait, so the clock need not be advanced; the message puts
  // the failed step before the window system's own text.
  windows->fake_window("notification")->fail("set_size", "size refused");
  auto task = runtime.spawn(present_notification(*windows, events, "warning", std::nullopt));
  runtime.run_until_idle();
  EXPECT_EQ(test::error_of(std::move(task).join().value()), "Failed to set notification size: size refused");

  windows->remove_window("overlay");
  auto missing = runtime.spawn(present_notification(*windows, events, "warning", std::nullopt));
  runtime.run_until_idle();
  EXPECT_EQ(test::error_of(std::move(missing).join().value()), "Overlay window not found");
  EXPECT_TRUE(windows->delivered().empty());

  // Hiding needs only the card's window, so it still succeeds with the overlay gone.
  ASSERT_TRUE(hide_notification(*windows));
  windows->remove_window("notification");
  EXPECT_EQ(test::error_of(hide_notification(*windows)), "Notification window not found");
}

}  // namespace
}  // namespace orvane::app::windows
