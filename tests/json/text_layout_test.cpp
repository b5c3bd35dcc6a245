// The text reader takes the layouts the writers produce in one step (a
// record's next key after its comma and indentation, ": " before a value, a
// short integer) and every other layout the long way: both must read the
// same values and fail at the same places.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/probe_record.h"

namespace orvane::json {
namespace {

using test::Color;
using test::Probe;

TEST(TextLayout, RecordsReadAlikeInEveryLayout) {
  const Probe expected{"a", 7, true, Color::blue};
  const std::string layouts[] = {
      write_compact(expected),
      write_pretty(expected),
      // Indentation of a word and more, and of other whitespace.
      "{\n          \"name\": \"a\",\n                 \"count\": 7,\n  \"flag\": true,\n\"color\": \"blue\"}",
      "{\r\n\t\"name\":\t\"a\",\r\n\t\"count\": 7,\n \t\"flag\":  true,\n\n  \"color\"\n: \"blue\"\n}",
      R"({ "name" : "a" , "count" :7 ,"flag": true,"color":"blue" })",
      // Keys out of order, escaped, or near the expected one.
      R"({"color":"blue","flag":true,"count":7,"name":"a"})",
      R"({"name":"a","c\u006funt":7,"flag":true,"\u0063olor":"blue"})",
      R"({"name":"a","countx":1,"coun":2,"":3,"count":7,"flag":true,"color":"blue","colors":0})",
  };
  for (const std::string& text : layouts) {
    const auto probe = read_text<Probe>(text);
    ASSERT_TRUE(probe) << text << ": " << probe.error();
    EXPECT_EQ(probe->name, expected.name) << text;
    EXPECT_EQ(probe->count, expected.count) << text;
    EXPECT_EQ(probe->flag, expected.flag) << text;
    EXPECT_EQ(probe->color, expected.color) << text;
  }
}

struct Failure {
  std::string text;
  std::string message;
};

TEST(TextLayout, KeysFailWhereTheyStand) {
  const Failure failures[] = {
      // The key expected next, met again.
      {R"({"count":1,"name":"a","count":2})", "duplicate field `count` at line 1 column 29"},
      {"{\n  \"count\": 1,\n  \"name\": \"a\",\n  \"count\": 2\n}", "duplicate field `count` at line 4 column 9"},
      {"{\n  \"name\": \"a\",\n}", "trailing comma at line 3 column 1"},
      {"{\"name\":\"a\",\n    ", "EOF while parsing a value at line 2 column 4"},
      {"{\"name\":\"a\",\n    \"count", "EOF while parsing a string at line 2 column 10"},
      {"{\"name\":\"a\",\n    \"count\"", "EOF while parsing an object at line 2 column 11"},
      {"{\"name\":\"a\",\n    \"count\" 7}", "expected `:` at line 2 column 13"},
      {"{\"name\":\"a\",\n    count: 7}", "key must be a string at line 2 column 5"},
      {"{\"name\":\"a\",\"count\":}", "expected value at line 1 column 21"},
  };
  for (const Failure& failure : failures) {
    const auto probe = read_text<Probe>(failure.text);
    ASSERT_FALSE(probe) << failure.text;
    EXPECT_EQ(probe.error(), failure.message) << failure.text;
  }
}

// Text that ends right after a record's comma, held in a buffer of exactly
// its size (as a mapped file may be): the one-step key path must not look
// past it (the sanitizer build sees such a read).
TEST(TextLayout, TextEndingAfterAFieldsCommaFailsWithinIt) {
  const Failure failures[] = {
      {R"({"name":"a",)", "EOF while parsing a value at line 1 column 12"},
      {"{\"name\": \"a\",\n", "EOF while parsing a value at line 1 column 14"},
  };
  for (const Failure& failure : failures) {
    const auto held = std::make_unique<char[]>(failure.text.size());
    std::copy(failure.text.begin(), failure.text.end(), held.get());
    const auto probe = read_text<Probe>(std::string_view(held.get(), failure.text.size()));
    ASSERT_FALSE(probe) << failure.text;
    EXPECT_EQ(probe.error(), failure.message) << failure.text;
  }
}

TEST(TextLayout, IntegersEndWhereTheirDigitsOrTheTextEnd) {
  const Failure numbers[] = {
      {"7", "7"},
      {"[7]", "[7]"},
      {"1234567890123456789", "1234567890123456789"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"[12,3.5,4e2,5E-1]", "[12,3.5,400.0,0.5]"},
  };
  for (const Failure& number : numbers) {
    const auto value = parse(number.text);
    ASSERT_TRUE(value) << number.text << ": " << value.error();
    EXPECT_EQ(value->dump(), number.message) << number.text;
  }
  const Failure failures[] = {
      {"12x", "trailing characters at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"[1e]", "invalid number at line 1 column 4"},
  };
  for (const Failure& failure : failures) {
    EXPECT_EQ(parse(failure.text).error(), failure.message) << failure.text;
  }
  EXPECT_EQ(read_text<std::uint8_t>("255"), 255);
  EXPECT_EQ(read_text<std::uint8_t>("256").error(), "invalid value: integer `256`, expected u8 at line 1 column 3");
}

}  // namespace
}  // namespace orvane::json
