#include "core/events.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fake_event_delivery.h"

namespace orvane::core {
namespace {

using test::DeliveredEvent;
using test::FakeEventDelivery;

class EventsTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeEventDelivery> windows = std::make_shared<FakeEventDelivery>();
  EventBus bus{windows};
};

TEST_F(EventsTest, TextPayloadReachesEveryWindowAsAJsonString) {
  ASSERT_TRUE(emit_event_str(bus, "recording-status-changed", "idle"));
  const auto delivered = windows->delivered();
  ASSERT_EQ(delivered.size(), 5u);
  for (const DeliveredEvent& event : delivered) {
    EXPECT_EQ(event.event, "recording-status-changed");
    EXPECT_EQ(event.payload_json, "\"idle\"");
  }
}

TEST_F(EventsTest, PayloadForms) {
  std::vector<std::string> heard;
  for (const char* name : {"auth-expired", "memory-changed", "audio-device-fallback"})
    bus.listen(name, [&heard](std::string_view payload) { heard.emplace_back(payload); });

  ASSERT_TRUE(emit_event_unit(bus, "auth-expired"));
  ASSERT_TRUE(emit_event_json(bus, "memory-changed", nlohmann::json{{"type", "note"}, {"id", 3}}));
  ASSERT_TRUE(emit_event_str(bus, "audio-device-fallback", "麦克风 \"A\"\n"));

  EXPECT_EQ(heard, (std::vector<std::string>{"null", R"({"id":3,"type":"note"})", "\"麦克风 \\\"A\\\"\\n\""}));
  EXPECT_EQ(windows->delivered_to("main").size(), 3u);
}

TEST_F(EventsTest, EventNameRule) {
  for (const char* good : {"show-warning-notification", "a-b/c:d_e", "录音-状态", "", "v2"})
    EXPECT_TRUE(emit_event_unit(bus, good)) << good;

  for (const char* bad : {"recording status", "memory.changed", "bad!"}) {
    auto emitted = emit_event_str(bus, bad, "x");
    ASSERT_FALSE(emitted) << bad;
    EXPECT_EQ(emitted.error(),
              std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names: \"") + bad + "\"");
  }
  EXPECT_EQ(windows->delivered().size(), 5u * 5u);  // only the good names arrived

  auto escaped = emit_event_unit(bus, "say \"hi\"\n\\");
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error(), R"(only alphanumeric, '-', '/', ':', '_' permitted for event names: "say \"hi\"\n\\")");
}

TEST_F(EventsTest, ABadNameIsRejectedBeforeThePayloadIsSerialised) {
  bool serialised = false;
  auto emitted = bus.emit(std::nullopt, "a b", [&] {
    serialised = true;
    return Result<std::string>("null");
  });
  EXPECT_FALSE(emitted);
  EXPECT_FALSE(serialised);
}

TEST_F(EventsTest, ASerialisationFailureDeliversNothing) {
  // Text that is not UTF-8 has no JSON form.
  auto emitted = emit_event_str(bus, "recording-mode-changed", "\xff");
  ASSERT_FALSE(emitted);
  EXPECT_NE(emitted.error().find("invalid UTF-8"), std::string::npos) << emitted.error();
  EXPECT_TRUE(windows->delivered().empty());
}

TEST_F(EventsTest, AWindowTargetReachesThatWindowOnlyAndNoNativeListener) {
  int native_calls = 0;
  bus.listen("show-info-notification", [&](std::string_view) { ++native_calls; });
  ASSERT_TRUE(emit_event_to_window(bus, "notification", "show-info-notification", ""));
  EXPECT_EQ(windows->delivered(), (std::vector<DeliveredEvent>{{"notification", "show-info-notification", "\"\""}}));
  EXPECT_EQ(native_calls, 0);
}

TEST_F(EventsTest, ADeliveryErrorIsReturnedAndListenersAreNotCalled) {
  int native_calls = 0;
  bus.listen("auth-expired", [&](std::string_view) { ++native_calls; });
  windows->fail_next("window gone");
  auto emitted = emit_event_unit(bus, "auth-expired");
  ASSERT_FALSE(emitted);
  EXPECT_EQ(emitted.error(), "window gone");
  EXPECT_EQ(native_calls, 0);
}

TEST_F(EventsTest, ListenersHearOnlyTheirNameUntilRemovedAndMayEmitThemselves) {
  std::vector<std::string> heard;
  const ListenerId first = bus.listen("a", [&](std::string_view payload) {
    heard.push_back("a:" + std::string(payload));
    ASSERT_TRUE(emit_event_str(bus, "b", "from-a"));  // re-entrant emission
  });
  bus.listen("b", [&](std::string_view payload) { heard.push_back("b:" + std::string(payload)); });

  ASSERT_TRUE(emit_event_str(bus, "a", "1"));
  bus.unlisten(first);
  ASSERT_TRUE(emit_event_str(bus, "a", "2"));
  EXPECT_EQ(heard, (std::vector<std::string>{"a:\"1\"", "b:\"from-a\""}));
}

// A delivery that does not pace a stream delivers each event of it; a native
// listener hears each, and its text is written once for both.
TEST_F(EventsTest, AStreamsEventsAreDeliveredAndHeardWithTheirTextWrittenOnce) {
  std::vector<std::string> heard;
  bus.listen("chat-event", [&](std::string_view payload) { heard.emplace_back(payload); });
  int written = 0;
  const auto text = [&written](std::string value) {
    return [&written, value] {
      ++written;
      return value;
    };
  };
  ASSERT_TRUE(bus.emit_replacing("chat-event", "assistant_delta", text(R"({"text":"A"})")));
  ASSERT_TRUE(bus.emit_replacing("chat-event", "assistant_delta", text(R"({"text":"AB"})")));
  EXPECT_EQ(heard, (std::vector<std::string>{R"({"text":"A"})", R"({"text":"AB"})"}));
  EXPECT_EQ(written, 2);
  EXPECT_EQ(windows->delivered().size(), 10u);
  EXPECT_EQ(windows->delivered().back().payload_json, R"({"text":"AB"})");
  EXPECT_FALSE(bus.emit_replacing("chat event", "assistant_delta", text("{}")));
  EXPECT_EQ(written, 2);
}

TEST(EventBus, WithoutWindowsOnlyNativeListenersHear) {
  EventBus bus;
  std::string heard;
  bus.listen("backend-ready", [&](std::string_view payload) { heard = payload; });
  ASSERT_TRUE(emit_event_unit(bus, "backend-ready"));
  EXPECT_EQ(heard, "null");
}

}  // namespace
}  // namespace orvane::core
