// What each window's page is sent: only the events it listens for, as its
// bridge reports them, and a stream's events paced to one a frame, each in
// place of the one still waiting, in order with the other events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/page_listeners.h"
#include "platform/paced_events.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

std::string listen_message(const std::string& name, bool on, const std::string& key = "k1") {
  return R"({"listen":")" + name + R"(","on":)" + (on ? "true" : "false") + R"(,"key":")" + key + R"("})";
}

TEST(PageListeners, AWindowListensFromItsFirstListenerToItsLastAndUntilItsPageGoes) {
  PageListeners listeners;
  EXPECT_FALSE(listeners.listens("main", "chat-event"));
  EXPECT_TRUE(listeners.apply("main", listen_message("chat-event", true), "k1"));
  EXPECT_TRUE(listeners.listens("main", "chat-event"));
  EXPECT_FALSE(listeners.listens("overlay", "chat-event"));
  EXPECT_FALSE(listeners.listens("main", "agent-event"));

  EXPECT_TRUE(listeners.apply("main", listen_message("chat-event", false), "k1"));
  EXPECT_FALSE(listeners.listens("main", "chat-event"));

  ASSERT_TRUE(listeners.apply("main", listen_message("chat-event", true), "k1"));
  listeners.forget("main");
  EXPECT_FALSE(listeners.listens("main", "chat-event"));
}

TEST(PageListeners, OnlyTheBridgesOwnListenMessagesCount) {
  struct Case {
    const char* name;
    std::string message;
    bool taken;  // not handed on as a call
  };
  const Case cases[] = {
      {"a call", R"({"key":"k1","page":"p","id":1,"cmd":"listen","args":{}})", false},
      {"a framed page without the key", listen_message("chat-event", true, "guess"), true},
      {"no on flag", R"({"listen":"chat-event","key":"k1"})", true},
      {"a name that is not text", R"({"listen":7,"on":true,"key":"k1"})", true},
      {"not JSON", R"({"listen":)", true},
  };
  for (const Case& c : cases) {
    PageListeners listeners;
    EXPECT_EQ(listeners.apply("main", c.message, "k1"), c.taken) << c.name;
    EXPECT_FALSE(listeners.listens("main", "chat-event")) << c.name;
  }
}

// Events told apart by their payload.
PageEvent event(const std::string& payload) { return {"native-stream", "", payload}; }
std::vector<std::string> payloads(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }
std::vector<std::string> payloads(const std::vector<PageEvent>& events) {
  std::vector<std::string> texts;
  for (const PageEvent& event : events) texts.push_back(event.payload());
  return texts;
}

struct Paced : ::testing::Test {
  PacedEvents paced{16ms};
  PacedEvents::Clock::time_point t0 = PacedEvents::Clock::now();
};

TEST_F(Paced, AStreamsEventsReplaceTheOneStillWaitingAndComeOnceAFrame) {
  EXPECT_TRUE(paced.push("main", event("d1"), "text"));
  auto due = paced.take("main", t0);
  EXPECT_EQ(payloads(due.events), payloads({"d1"}));
  EXPECT_FALSE(due.again);

  // Three more within the frame: the newest waits for the frame's end, alone.
  EXPECT_TRUE(paced.push("main", event("d2"), "text"));
  EXPECT_FALSE(paced.push("main", event("d3"), "text"));
  due = paced.take("main", t0 + 5ms);
  EXPECT_TRUE(due.events.empty());
  EXPECT_EQ(due.again, 11ms);
  EXPECT_FALSE(paced.push("main", event("d4"), "text"));
  due = paced.take("main", t0 + 16ms);
  EXPECT_EQ(payloads(due.events), payloads({"d4"}));
  EXPECT_FALSE(due.again);
}

TEST_F(Paced, OtherEventsKeepTheirPlaceAroundTheStream) {
  ASSERT_TRUE(paced.push("main", event("d1"), "text"));
  ASSERT_EQ(paced.take("main", t0).events.size(), 1u);
  // An event between two of the stream's keeps both: the text before a tool call stays shown before it.
  ASSERT_TRUE(paced.push("main", event("d2"), "text"));
  ASSERT_FALSE(paced.push("main", event("tool"), ""));
  ASSERT_FALSE(paced.push("main", event("d3"), "text"));
  ASSERT_FALSE(paced.push("main", event("d4"), "text"));
  ASSERT_FALSE(paced.push("main", event("done"), ""));
  auto due = paced.take("main", t0 + 16ms);
  EXPECT_EQ(payloads(due.events), (payloads({"d2", "tool"})));
  EXPECT_EQ(due.again, 16ms);
  due = paced.take("main", t0 + 32ms);
  EXPECT_EQ(payloads(due.events), (payloads({"d4", "done"})));
  EXPECT_FALSE(due.again);

  // Without a stream nothing waits or merges.
  ASSERT_TRUE(paced.push("main", event("a"), ""));
  ASSERT_FALSE(paced.push("main", event("b"), ""));
  EXPECT_EQ(payloads(paced.take("main", t0 + 33ms).events), (payloads({"a", "b"})));
}

TEST_F(Paced, WindowsArePacedApartAndAGonePageIsOwedNothing) {
  ASSERT_TRUE(paced.push("main", event("m1"), "text"));
  ASSERT_TRUE(paced.push("agent-log", event("a1"), "text"));
  EXPECT_EQ(payloads(paced.take("main", t0).events), payloads({"m1"}));
  EXPECT_EQ(payloads(paced.take("agent-log", t0).events), payloads({"a1"}));

  ASSERT_TRUE(paced.push("main", event("m2"), "text"));
  paced.forget("main");
  EXPECT_TRUE(paced.take("main", t0 + 16ms).events.empty());
  EXPECT_TRUE(paced.push("main", event("m3"), ""));  // the next page's first event is taken at once
}

}  // namespace
}  // namespace orvane::platform
