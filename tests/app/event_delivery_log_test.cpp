/*
 * These tests cover a wrapper that forwards an event to the window delivery it holds and then
 * writes one log line about it. Each case sends a payload through the wrapper into a fake and
 * compares the captured line, which may carry selected status words but not user text. A failed
 * delivery passes its error back and leaves the log empty.
 */
#include "app/windows/event_delivery_log.h"

#include <gtest/gtest.h>

#include "log/log.h"
#include "support/fake_event_delivery.h"

namespace orvane::app::windows {
namespace {

TEST(LoggedEventDelivery, NamesTheEventItsWindowAndStatusFieldsButNeverATextOfThePayload) {
  struct Case {
    std::optional<std::string> window;
    std::string event;
    std::string payload;
    std::string line;
    // Cases that omit the level expect debug; the volume event alone overrides it with trace.
    log::Level level = log::Level::debug;
  };
  // Which fields are named depends on the event, and their order in the line is not the payload's:
  // the status_change payload has status before profile, yet the line puts profile first. A bare
  // string is logged as a status for recording-status-changed but dropped for the notification
  // event. text_delivery is lifted out of the nested output_summary, while final_text beside it
  // stays out.
  const Case cases[] = {
      {std::nullopt, "recording-status-changed", R"("idle")",
       "[Events] Delivered recording-status-changed to every window: status=idle"},
      {std::nullopt, "transcription-added",
       R"({"status":"processing","text":"secret words","record_type":"voice_assistant"})",
       "[Events] Delivered transcription-added to every window: status=processing"},
      {std::nullopt, "transcription-updated",
       R"({"status":"success","text":"secret words","output_summary":{"text_delivery":"paste_triggered","final_text":"secret words"}})",
       "[Events] Delivered transcription-updated to every window: status=success, text_delivery=paste_triggered"},
      {std::nullopt, "agent-event",
       R"({"type":"task_start","task":"secret words","profile":"voice_assistant","run_id":"r1"})",
       "[Events] Delivered agent-event to every window: type=task_start, profile=voice_assistant"},
      {std::nullopt, "agent-event", R"({"type":"status_change","status":"thinking","profile":"voice_assistant"})",
       "[Events] Delivered agent-event to every window: type=status_change, profile=voice_assistant, status=thinking"},
      // A text payload, or a status field that holds no word, names no field.
      {"notification", "show-agent-notify-warning-notification", R"("secret words")",
       "[Events] Delivered show-agent-notify-warning-notification to notification"},
      {std::nullopt, "transcription-updated", R"({"status":{"text":"secret words"}})",
       "[Events] Delivered transcription-updated to every window"},
      {std::nullopt, "transcription-added", "not json", "[Events] Delivered transcription-added to every window"},
      {std::nullopt, "real-time-volume", "0.5", "[Events] Delivered real-time-volume to every window",
       log::Level::trace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event + " " + c.payload);
    // Two windows are registered so that a broadcast and a targeted delivery give different
    // counts, 2 and 1, in the check below.
    auto windows = std::make_shared<test::FakeEventDelivery>(std::vector<std::string>{"main", "notification"});
    LoggedEventDelivery delivery(windows);
    log::Capture capture;
    ASSERT_TRUE(delivery.deliver(c.window, c.event, c.payload));
    EXPECT_EQ(windows->delivered().size(), c.window ? 1u : 2u);
    // Stops the case here if nothing was logged, because the next checks index the first line.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, c.level);
    EXPECT_EQ(capture.messages()[0], c.line);
  }
}

TEST(LoggedEventDelivery, AFailedDeliveryIsReturnedAndNotLoggedAsDelivered) {
  auto windows = std::make_shared<test::FakeEventDelivery>();
  // Makes the next delivery fail with this text, which must come back unchanged as the wrapper's
  // error.
  windows->fail_next("window gone");
  LoggedEventDelivery delivery(windows);
  log::Capture capture;
  const auto delivered = delivery.deliver(std::nullopt, "recording-status-changed", R"("idle")");
  ASSERT_FALSE(delivered);
  EXPECT_EQ(delivered.error(), "window gone");
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace orvane::app::windows
