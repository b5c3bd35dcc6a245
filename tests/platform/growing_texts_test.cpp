// What crosses to a page of a text that grows from one event to the next:
// the characters added when the new text extends what the page holds, the
// whole text otherwise, and what a page that puts the pieces together gets.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/growing_texts.h"

namespace orvane::platform::growing_texts_test {

using Json = nlohmann::json;

PageEvent delta(const std::string& text) {
  return {"chat-event", "", nlohmann::ordered_json{{"type", "assistant_delta"}, {"text", text}}.dump(), {}, "text"};
}

// A page's bridge as it puts a growing field together (growing-texts.ts).
struct Page {
  std::map<std::string, std::string> held;
  std::string last_sent;

  Json take(const PageEvent& event, const PageEventWire& wire) {
    last_sent = wire.payload_json;
    Json payload = Json::parse(wire.payload_json);
    if (wire.grows.empty()) return payload;
    std::string& text = held[event.name + '\n' + wire.grows];
    const std::string piece = payload[wire.grows];
    if (wire.kept >= 0) {
      EXPECT_EQ(wire.kept, page_text_length(text)) << "the page holds another text";
      payload[wire.grows] = text + piece;
    }
    text = payload[wire.grows];
    return payload;
  }
};

TEST(GrowingTexts, APageThatPutsThePiecesTogetherGetsEveryWholeTextAlsoWhenAReplyStartsOver) {
  GrowingTexts growing;
  Page page;
  struct Step {
    std::string text;
    bool goes_whole;
  };
  const Step steps[] = {
      {"Hel", true},                 // the reply's first text
      {"Hello, wor", false},         // extends: only ", wor" crosses
      {"Hello, world 😀 中文", false},  // characters beyond the first plane count twice in a page
      {"Hello, world 😀 中文!", false},
      {"Let me look", true},         // a new model reply in the same turn
      {"Let me look it up.", false},
      {"Let", true},                 // a reply that starts over, shorter
      {"Let us", false},
  };
  for (const Step& step : steps) {
    const PageEvent event = delta(step.text);
    const PageEventWire wire = growing.wire_form("main", event, event.payload());
    EXPECT_EQ(wire.kept < 0, step.goes_whole) << step.text;
    EXPECT_EQ(page.take(event, wire)["text"], step.text);
  }
  EXPECT_EQ(page.last_sent, R"({"type":"assistant_delta","text":" us"})");
}

TEST(GrowingTexts, EachWindowAndEachLoadOfAPageStartsWithTheWholeText) {
  GrowingTexts growing;
  const PageEvent first = delta("Hello");
  const PageEvent second = delta("Hello there");
  ASSERT_EQ(growing.wire_form("main", first, first.payload()).kept, -1);
  EXPECT_EQ(growing.wire_form("main", second, second.payload()).kept, 5);
  // Another window holds nothing yet.
  EXPECT_EQ(growing.wire_form("agent-log", second, second.payload()).kept, -1);

  // The page loads again: its next text goes whole, and then grows again.
  growing.forget("main");
  const PageEvent third = delta("Hello there, you");
  EXPECT_EQ(growing.wire_form("main", third, third.payload()).kept, -1);
  const PageEvent fourth = delta("Hello there, you two");
  EXPECT_EQ(growing.wire_form("main", fourth, fourth.payload()).kept, 16);

  // One event's text not handed on as said: that one goes whole next.
  growing.forget("main", fourth);
  EXPECT_EQ(growing.wire_form("main", fourth, fourth.payload()).kept, -1);
}

TEST(GrowingTexts, APayloadWithoutTheGrowingTextGoesAsItIsAndTheNextTextWhole) {
  GrowingTexts growing;
  const PageEvent text = delta("Hello");
  ASSERT_EQ(growing.wire_form("main", text, text.payload()).kept, -1);
  for (const std::string payload : {R"({"type":"assistant_delta"})", R"({"text":3})", "null", "not json"}) {
    PageEvent odd{"chat-event", "", payload, {}, "text"};
    const PageEventWire wire = growing.wire_form("main", odd, odd.payload());
    EXPECT_EQ(wire.payload_json, payload);
    EXPECT_EQ(wire.grows, "") << payload;
  }
  EXPECT_EQ(growing.wire_form("main", text, text.payload()).kept, -1);

  // An event with no growing field is never changed.
  const PageEvent plain{"chat-event", "", R"({"type":"done","text":"Hello"})"};
  EXPECT_EQ(growing.wire_form("main", plain, plain.payload()).payload_json, plain.payload_json);
}

TEST(GrowingTexts, APageCountsTextInUtf16Units) {
  EXPECT_EQ(page_text_length(""), 0);
  EXPECT_EQ(page_text_length("abc"), 3);
  EXPECT_EQ(page_text_length("é中"), 2);
  EXPECT_EQ(page_text_length("😀x"), 3);
}

}  // namespace orvane::platform::growing_texts_test
