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

// A page's bridge as it puts a growing payload together (growing-texts.ts),
// counting as a page counts.
struct Page {
  std::map<std::string, std::string> held;
  std::string last_sent;

  Json take(const PageEvent& event, const PageEventWire& wire) {
    last_sent = wire.payload_json;
    if (wire.grows.empty()) return Json::parse(wire.payload_json);
    std::string& text = held[event.name + '\n' + wire.grows];
    if (wire.kept < 0) {
      text = wire.payload_json;
    } else {
      std::size_t bytes = 0;
      while (bytes < text.size() && page_text_length(std::string_view(text).substr(0, bytes)) < wire.kept) ++bytes;
      while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
      EXPECT_EQ(page_text_length(std::string_view(text).substr(0, bytes)), wire.kept) << "the page holds another text";
      text = text.substr(0, bytes) + wire.payload_json;
    }
    return Json::parse(text);
  }
};

TEST(GrowingTexts, APageThatPutsThePiecesTogetherGetsEveryWholeTextAlsoWhenAReplyStartsOver) {
  GrowingTexts growing;
  Page page;
  const std::string texts[] = {
      "Hel",                   // the reply's first text: whole
      "Hello, wor",            // extends: only ", wor" and the payload's end cross
      "Hello, world 😀 中文",  // characters beyond the first plane count twice in a page
      "Hello, world 😀 中文!",
      "Hello, world 😀 中",    // shorter, inside a character
      "Let me look",           // a new model reply in the same turn
      "Let me look it up.",
      "Let",                   // a reply that starts over, shorter
      "Let us",
  };
  for (const std::string& text : texts) {
    const PageEvent event = delta(text);
    const PageEventWire wire = growing.wire_form("main", event, event.payload());
    EXPECT_EQ(wire.kept < 0, &text == &texts[0]) << text;
    EXPECT_EQ(page.take(event, wire)["text"], text);
  }
  EXPECT_EQ(page.last_sent, R"( us"})") << "only what is new crosses";
}

// Texts of several kilobytes, where the shared start is found block by block.
TEST(GrowingTexts, ALongTextCrossesFromWhereItStopsMatchingAlsoAcrossACharacterAtABlocksEnd) {
  GrowingTexts growing;
  Page page;
  const std::string run(9000, 'x');
  // The event's JSON begins {"type":"assistant_delta","text":" (34 bytes): 4060 letters put
  // the first two bytes of a three-byte character at the end of the payload's first 4 KB.
  const std::string edge(4060, 'y');
  const struct {
    std::string text;
    std::string sent;  // what crosses, the payload's end included
  } cases[] = {
      {run + "tail", ""},
      {run + "tailing", R"(ing"})"},
      {run.substr(0, 8200) + "X" + run.substr(8201) + "tailing", "X" + run.substr(8201) + R"(tailing"})"},
      {edge + "中 end", ""},
      {edge + "丰 end", R"(丰 end"})"},  // 丰 shares 中's first two bytes
  };
  for (const auto& one : cases) {
    const PageEvent event = delta(one.text);
    const PageEventWire wire = growing.wire_form("main", event, event.payload());
    EXPECT_EQ(page.take(event, wire)["text"], one.text) << one.sent;
    if (!one.sent.empty()) {
      EXPECT_EQ(page.last_sent, one.sent);
    }
  }
}

TEST(GrowingTexts, EachWindowAndEachLoadOfAPageStartsWithTheWholePayload) {
  GrowingTexts growing;
  const PageEvent first = delta("Hello");
  const PageEvent second = delta("Hello there");
  ASSERT_EQ(growing.wire_form("main", first, first.payload()).kept, -1);
  // {"type":"assistant_delta","text":"Hello stays.
  EXPECT_EQ(growing.wire_form("main", second, second.payload()).kept, 39);
  // Another window holds nothing yet.
  EXPECT_EQ(growing.wire_form("agent-log", second, second.payload()).kept, -1);

  // The page loads again: its next payload goes whole, and then grows again.
  growing.forget("main");
  const PageEvent third = delta("Hello there, you");
  EXPECT_EQ(growing.wire_form("main", third, third.payload()).kept, -1);
  const PageEvent fourth = delta("Hello there, you two");
  EXPECT_EQ(growing.wire_form("main", fourth, fourth.payload()).kept, 50);

  // One event's payload not handed on as said: that one goes whole next.
  growing.forget("main", fourth);
  EXPECT_EQ(growing.wire_form("main", fourth, fourth.payload()).kept, -1);

  // An event of no growing stream is never changed.
  const PageEvent plain{"chat-event", "", R"({"type":"done","text":"Hello"})"};
  const PageEventWire wire = growing.wire_form("main", plain, plain.payload());
  EXPECT_EQ(wire.payload_json, plain.payload_json);
  EXPECT_EQ(wire.grows, "");
}

TEST(GrowingTexts, APageCountsTextInUtf16Units) {
  EXPECT_EQ(page_text_length(""), 0);
  EXPECT_EQ(page_text_length("abc"), 3);
  EXPECT_EQ(page_text_length("é中"), 2);
  EXPECT_EQ(page_text_length("😀x"), 3);
}

}  // namespace orvane::platform::growing_texts_test
