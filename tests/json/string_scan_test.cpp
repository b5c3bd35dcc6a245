// Strings are scanned sixteen bytes at a time: a byte that ends a plain run or
// needs a UTF-8 check must be found wherever it falls against a word edge.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "json/internal/byte_runs.h"
#include "json/internal/text_source.h"
#include "json/record.h"
#include "probe_record.h"

namespace orvane::json {
namespace {

// Offsets around the edges of the first and second blocks (and of 8-byte words).
constexpr std::size_t edges[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33};

std::string plain(std::size_t length) { return std::string(length, 'a'); }

TEST(StringScan, RunEndsAtTheFirstQuoteBackslashOrControlByte) {
  for (const char stop : {'"', '\\', '\0', '\n', '\x1f'}) {
    for (const std::size_t at : edges) {
      // Non-ASCII after the stop byte must not end or lengthen the run; a
      // stop byte may also be the text's last.
      for (const std::string& after : {"\xC3\xA9" + plain(20), std::string()}) {
        const std::string text = plain(at) + stop + after;
        bool non_ascii = false;
        EXPECT_EQ(plain_run_length(text.data(), text.data() + text.size(), non_ascii), at)
            << "stop byte " << int(stop) << " at " << at << " of " << text.size();
      }
    }
  }
}

TEST(StringScan, HighBytesAnywhereInTheRunAreReported) {
  for (const std::size_t at : edges) {
    for (const std::size_t tail : {0, 1, 8, 9}) {
      const std::string text = plain(at) + "\x80\xFF" + plain(tail);
      bool non_ascii = false;
      EXPECT_EQ(plain_run_length(text.data(), text.data() + text.size(), non_ascii), text.size());
      EXPECT_TRUE(non_ascii) << "high byte at " << at << ", " << tail << " after";
    }
    const std::string ascii = plain(at) + "~\x7f" + plain(9);
    bool non_ascii = false;
    EXPECT_EQ(plain_run_length(ascii.data(), ascii.data() + ascii.size(), non_ascii), ascii.size());
    EXPECT_FALSE(non_ascii);
  }
}

TEST(StringScan, WhitespaceRunsOfEveryLengthAroundABlock) {
  for (const std::size_t at : edges) {
    for (const std::string unit : {" ", "\n", "\r\n", "\t"}) {
      std::string blank;
      while (blank.size() < at) blank += unit;
      SCOPED_TRACE("whitespace run of " + std::to_string(blank.size()));
      EXPECT_EQ(read_text<std::vector<int>>(blank + "[" + blank + "1" + blank + "," + blank + "2" + blank + "]" + blank),
                (std::vector<int>{1, 2}));
      // Other control bytes are not whitespace, wherever they fall.
      EXPECT_EQ(read_text<std::vector<int>>("[" + blank + "\f1]").error().substr(0, 14), "expected value");
      EXPECT_EQ(read_text<int>(blank + "1" + blank + "\v").error().substr(0, 19), "trailing characters");
    }
  }
}

std::string quoted(const std::string& body) { return "\"" + body + "\""; }
std::string column(std::size_t n) { return " at line 1 column " + std::to_string(n); }

TEST(StringScan, SpecialBytesAtWordEdgesReadAndWriteExactly) {
  const std::string e_acute = "\xC3\xA9";
  for (const std::size_t at : edges) {
    const std::string before = plain(at);
    SCOPED_TRACE("special byte at " + std::to_string(at));
    // Escapes, and a two-byte sequence across the word edge.
    EXPECT_EQ(read_text<std::string>(quoted(before + "\\\"" + e_acute + "\\\\b")), before + "\"" + e_acute + "\\b");
    EXPECT_EQ(read_text<std::string>(quoted(before + e_acute + "b")), before + e_acute + "b");
    EXPECT_EQ(write_compact(before + "\"" + e_acute + "\\\x01"), quoted(before + "\\\"" + e_acute + "\\\\\\u0001"));
    EXPECT_EQ(write_compact(before + e_acute + "b"), quoted(before + e_acute + "b"));
    // Raw control bytes fail where they stand; ill-formed UTF-8 fails after the string.
    EXPECT_EQ(read_text<std::string>(quoted(before + "\x1f" + "b")).error(),
              "control character (\\u0000-\\u001F) found while parsing a string" + column(at + 2));
    EXPECT_EQ(read_text<std::string>(quoted(before + "\xFF" + "b")).error(),
              "invalid unicode code point" + column(at + 4));
    EXPECT_EQ(read_text<std::string>(quoted(before + "\xC3" + "b" + plain(9))).error(),
              "invalid unicode code point" + column(at + 13));
    // The same bytes as a key, read in place.
    using Keyed = std::map<std::string, int>;
    EXPECT_EQ(read_text<Keyed>("{" + quoted(before + e_acute) + ":1}")->begin()->first, before + e_acute);
    EXPECT_EQ(read_text<Keyed>("{" + quoted(before + "\xFF") + ":1}").error(),
              "invalid unicode code point" + column(at + 4));
    // Writers replace ill-formed UTF-8, also when it sits after an escaped byte.
    EXPECT_EQ(write_compact(before + "\xFF" + "b"), quoted(before + "\xEF\xBF\xBD" "b"));
    EXPECT_EQ(write_compact(before + "\n\xE4\xBD"), quoted(before + "\\n\xEF\xBF\xBD"));
  }
}

TEST(StringScan, StringsOfEveryShortLengthReadIntoTheirMemberExactly) {
  // Distinct bytes, so that a short copy that misplaces one shows.
  std::string body;
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE("string of " + std::to_string(length));
    const std::string text = "\"" + body + "\"";
    EXPECT_EQ(read_text<test::Probe>("{\"name\":" + text + "}")->name, body);
    // Over a longer string held before, whose bytes must not show through.
    TextSource source(text);
    std::string member(64, '#');
    Codec<std::string>::read_into(source, member);
    EXPECT_EQ(member, body);
    body += static_cast<char>('a' + length % 26);
  }
}

TEST(StringScan, ShortTextsCompareEveryByte) {
  // Keys are compared a word (or half a word) at a time: a difference in any
  // byte, for every length around those words, must be seen.
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string key;
    for (std::size_t i = 0; i < length; ++i) key += static_cast<char>('a' + i);
    EXPECT_TRUE(same_short_text(key, std::string(key))) << length;
    EXPECT_FALSE(same_short_text(key, key + "x")) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = key;
      other[at] = '_';
      EXPECT_FALSE(same_short_text(key, other)) << "length " << length << ", byte " << at;
    }
  }
}

}  // namespace
}  // namespace orvane::json
