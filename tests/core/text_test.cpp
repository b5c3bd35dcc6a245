#include "core/text.h"

#include <gtest/gtest.h>

namespace orvane::core {
namespace {

// "é" is 2 bytes, "中" 3 bytes, "😀" (U+1F600) 4 bytes.
TEST(TruncateChars, CountsScalarValuesNotBytes) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"hello", 3, "hel"}, {"hello", 10, "hello"}, {"héllo", 2, "hé"}, {"中文测试", 2, "中文"},
      {"a😀b😀", 2, "a😀"},   {"😀😀😀", 3, "😀😀😀"},      {"abc", 0, ""},     {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_chars(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

TEST(TruncateChars, NeverSplitsAnIllFormedSequence) {
  // A lone continuation byte and a cut-short 3-byte sequence count as one character each.
  EXPECT_EQ(truncate_chars("a\x80"
                           "b",
                           2),
            "a\x80");
  EXPECT_EQ(truncate_chars("\xE4\xB8"
                           "x",
                           1),
            "\xE4\xB8");
}

// A cut inside a Latin word goes back to the space before it; other cuts stay.
TEST(CountChars, CountsEachScalarValueOnce) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars("中文😀é"), 4u);
}

TEST(TrimWhiteSpace, RemovesTheWholeWhiteSpacePropertyAtBothEnds) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\rx\r\n", "x"},
      {"\u00A0x\u0085", "x"},        // no-break space, next line
      {"\u3000中文\u3000", "中文"},  // ideographic space
      {"\u2000\u200A\u2028\u2029\u202F\u205F\u1680x", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"a\u3000b", "a\u3000b"},  // inner blanks stay
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

TEST(CheckedUtf8, AcceptsWellFormedText) {
  for (std::string text : {"", "plain", "中文😀", "\xF4\x8F\xBF\xBF" /* U+10FFFF */}) {
    auto checked = checked_utf8(text);
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(*checked, text);
  }
}

TEST(CheckedUtf8, ReportsWhereAndHowTheBytesBreak) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xE4\xB8y", "invalid utf-8 sequence of 2 bytes from index 1"},  // cut short mid-text
      {"ok\xE4\xB8", "incomplete utf-8 byte sequence from index 2"},     // cut short at the end
      {"\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    auto checked = checked_utf8(c.bytes);
    ASSERT_FALSE(checked) << c.error;
    EXPECT_EQ(checked.error(), c.error);
  }
}

TEST(DecodeChars, ReplacesIllFormedSequencesAndRoundTripsWithAppend) {
  EXPECT_EQ(decode_chars("a中😀"), U"a中😀");
  EXPECT_EQ(decode_chars("a\xFF"
                         "b"),
            U"a\uFFFDb");
  std::string encoded;
  for (char32_t c : std::u32string(U"a中😀\U0010FFFF")) append_utf8(encoded, c);
  EXPECT_EQ(encoded, "a中😀\U0010FFFF");
}

TEST(CharacterProperties, LettersAndNumbersOfAnyScript) {
  for (char32_t c : {U'a', U'Z', U'7', U'中', U'é', U'Ж', U'٣' /* Arabic-Indic three */, U'Ⅷ' /* Nl */, U'½' /* No */})
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U' ', U'-', U'.', U'😀', U'\u3000'})
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace orvane::core
