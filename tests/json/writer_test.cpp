// Writer layouts, escaping and number texts, and a parse/write round trip
// over a generated corpus.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/indirect.h"
#include "json/record.h"

namespace orvane::json {
namespace {

// A chain of records, each one level deeper than the last.
struct Nest {
  // Nest is still incomplete at this point, so the next level is held through Indirect, and an
  // empty optional ends the chain.
  std::optional<core::Indirect<Nest>> inner;
  // Distance from the outermost record, which has level 0; the innermost one holds the greatest
  // number.
  int level = 0;
};

}  // namespace

// Keys in the order a Value writes them, so that both texts can be compared.
template <>
struct RecordTraits<Nest> {
  static constexpr std::string_view name = "Nest";
  static constexpr auto fields =
      std::tuple{field("inner", &Nest::inner, omit_when_absent), field("level", &Nest::level)};
};

namespace {

TEST(Writers, PrettyAndCompactLayouts) {
  // The keys arrive as s, b, a, n, t and are expected back as a, b, n, s, t, so both layouts are
  // also checked for sorted keys. Empty containers stay on one line even when nested.
  const Value value = Value::parse(R"({"s":"x","b":[1,{"c":{}}],"a":[],"n":null,"t":true})");
  EXPECT_EQ(write_pretty(value),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"c\": {}\n"
            "    }\n"
            "  ],\n"
            "  \"n\": null,\n"
            "  \"s\": \"x\",\n"
            "  \"t\": true\n"
            "}");
  EXPECT_EQ(write_compact(value), R"({"a":[],"b":[1,{"c":{}}],"n":null,"s":"x","t":true})");
  EXPECT_EQ(write_pretty(Value::object()), "{}");
  EXPECT_EQ(write_pretty(Value::array()), "[]");
  EXPECT_EQ(write_compact(Value(-7)), "-7");
  // A vector goes straight to the writer here, without being turned into a Value first.
  EXPECT_EQ(write_pretty(std::vector<std::string>{"a"}), "[\n  \"a\"\n]");
}

TEST(Writers, EscapeOnlyQuotesBackslashesAndControlCharacters) {
  // The NUL is added as a char, because a literal converted from a pointer would end there. DEL,
  // the slash and the multi-byte characters are in the text to show that they pass through
  // unescaped.
  const std::string text = std::string("\"\\\b\f\n\r\t") + '\0' + "\x1f\x7f/\xE4\xBD\xA0\xF0\x9F\x98\x80";
  EXPECT_EQ(write_compact(text), "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0000\\u001f\x7f/\xE4\xBD\xA0\xF0\x9F\x98\x80\"");
  EXPECT_EQ(parse(write_compact(text))->get<std::string>(), text);
}

TEST(Writers, TextThatIsNotUtf8IsRepairedSoItReadsBack) {
  // Three kinds of damage, then a valid character: a byte that never occurs in UTF-8, a three-byte
  // sequence cut after two, and an encoded surrogate. Each damaged run is expected to become one
  // U+FFFD, even the surrogate's three bytes.
  const std::string broken = std::string("ok \xFF|\xE4\xBD|\xED\xA0\x80|\xC3\xA9");
  const std::string written = write_compact(broken);
  EXPECT_EQ(written, "\"ok \xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xC3\xA9\"");
  EXPECT_TRUE(parse(written));
}

// A record's keys are written by a path of their own, which lays out their
// indentation in a fixed-size copy up to a depth; deeper keys must look the
// same as every other writer's.
TEST(Writers, RecordKeysAtEveryDepthAreLaidOutAsValueKeys) {
  // Most depths lie close to 32 or 64, so that a slip of one level near either shows up; 100 is
  // well beyond both.
  for (const int levels : {1, 29, 30, 31, 32, 33, 34, 64, 65, 66, 100}) {
    Nest nest{std::nullopt, levels};
    // The chain grows from the inside out: the innermost record is made first with level = levels,
    // and each turn wraps it in a record one level lower, down to 0. For levels = 1 that gives two
    // records.
    for (int level = levels - 1; level >= 0; --level) nest = Nest{core::Indirect<Nest>(std::move(nest)), level};
    const std::string text = write_pretty(nest);
    // The left text comes from the record writer, the right one from the same data turned into a
    // Value first.
    EXPECT_EQ(text, write_pretty(write_value(nest))) << levels << " levels";
    // Comparing the two writers would miss a mistake they share, so the innermost key is also
    // checked by itself. A record at level n has its keys indented by 2 * (n + 1) spaces: four for
    // level 1. No comma follows, as "level" is the last key.
    EXPECT_NE(text.find("\n" + std::string(2 * static_cast<std::size_t>(levels + 1), ' ') + "\"level\": " +
                        std::to_string(levels) + "\n"),
              std::string::npos)
        << levels << " levels";
  }
}

struct FloatCase {
  double value;
  const char* text;
};

TEST(Writers, DoublesUseShortestRoundTripDigits) {
  // The first two values are floats widened to double, which need up to 17 digits because they
  // aren't the doubles nearest to 0.1 and 12.3. The powers of ten pin where the notation changes:
  // 1e15 and 0.00001 are written out, 1e16 and 1e-6 take an exponent. Whole numbers written out
  // keep ".0", and values that aren't finite become null.
  const FloatCase cases[] = {
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {static_cast<double>(12.3f), "12.300000190734863"},
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_compact(c.value), c.text) << c.text;
    EXPECT_EQ(write_compact(Value(c.value)), c.text) << c.text;
  }
  // NaN turns into null on the way into a Value, not just when the text is written.
  EXPECT_TRUE(write_value(std::nan("")).is_null());
}

// The digits come from one library and the reader's conversion from
// another: both must agree on every magnitude, and no digit may be spare.
TEST(Writers, RandomDoublesReadBackFromTheirShortestDigits) {
  std::mt19937_64 random(20261228);
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach every exponent, subnormals included, where a uniform range of numbers
    // would hardly yield a small magnitude.
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and the infinities are written as null and can't be read back as numbers.
    if (!std::isfinite(value)) continue;
    const std::string text = write_compact(value);
    EXPECT_EQ(read_text<double>(text), value) << text;
    char shortest[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same value. It
    // adds no terminating NUL, so the returned end sets the length.
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(shortest, static_cast<std::size_t>(end - shortest));
    // Digits between the first and the last that are not zero.
    auto significant = [](std::string_view text) {
      std::string digits;
      // Only the mantissa counts. Without an 'e', find returns npos and substr takes the whole
      // text.
      for (char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9') digits += c;
      }
      // Zeros at both ends only place the decimal point: "0.00120" and "1.2e-3" both count two
      // digits. A text of nothing but zeros counts none.
      const auto first = digits.find_first_not_of('0');
      return first == std::string::npos ? 0 : digits.find_last_not_of('0') - first + 1;
    };
    EXPECT_EQ(significant(text), significant(scientific)) << text << " against " << scientific;
  }
}

TEST(Writers, FloatsUseTheirOwnDigits) {
  // Floats change notation at other points than doubles do: 1e12f is written out and 1e13f isn't,
  // while 1e-6f is still written out and 1e-7f isn't.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},       {12.3f, "12.3"}, {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
      {1e-6f, "0.000001"}, {1e-7f, "1e-7"}, {std::nanf(""), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(write_compact(value), text) << text;
  // In a Value the float is held widened, as event payloads carry it.
  EXPECT_EQ(write_compact(write_value(0.1f)), "0.10000000149011612");
}

// Random values of every kind, with awkward strings and numbers.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // At depth 0 only the six scalar kinds can be picked, which ends the recursion. Containers get
  // zero to three entries, so empty ones turn up too.
  Value value(int depth) {
    switch (pick(depth > 0 ? 8 : 6)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 1;
      case 2:
        return static_cast<std::uint64_t>(random_());
      case 3:
        // The shift leaves 0 to 2^63 - 1, so negating and subtracting one covers -2^63 to -1
        // without overflow.
        return -static_cast<std::int64_t>(random_() >> 1) - 1;
      case 4:
        return finite_double();
      case 5:
        return text();
      case 6: {
        Value array = Value::array();
        for (int i = pick(4); i > 0; --i) array.push_back(value(depth - 1));
        return array;
      }
      default: {
        Value object = Value::object();
        // A key drawn twice replaces the earlier entry, so an object may end up with fewer entries
        // than draws. The empty string can be a key as well.
        for (int i = pick(4); i > 0; --i) object[text()] = value(depth - 1);
        return object;
      }
    }
  }

 private:
  // Gives 0 to n - 1; n must be positive, since the remainder is taken by it.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  double finite_double() {
    while (true) {
      const std::uint64_t bits = random_();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      // A third of the numbers are rounded to whole ones, and small negative values then become
      // -0.0.
      if (std::isfinite(d)) return pick(3) == 0 ? std::round(d) : d;
    }
  }

  std::string text() {
    // Each piece is a complete UTF-8 sequence, so any joining of them is valid and the writer has
    // nothing to repair, which would break the round trip.
    static const char* const pieces[] = {"a",    "Z",    " ", "\"",       "\\",           "\n",
                                         "\x01", "\x1f", "/", "\xC3\xA9", "\xE4\xBD\xA0", "\xF0\x9F\x98\x80",
                                         "\x7f", "0",    "}"};
    std::string out;
    for (int i = pick(6); i > 0; --i) out += pieces[pick(std::size(pieces))];
    return out;
  }

  // Every draw advances this one state, so adding or reordering a draw changes all later values
  // for the same seed.
  std::mt19937_64 random_;
};

TEST(Writers, GeneratedCorpusRoundTrips) {
  Generator generator(20261217);
  for (int i = 0; i < 500; ++i) {
    const Value value = generator.value(4);
    for (const std::string& text : {write_compact(value), write_pretty(value)}) {
      const auto parsed = parse(text);
      ASSERT_TRUE(parsed) << parsed.error() << "\n" << text;
      EXPECT_EQ(*parsed, value) << text;
      // Comparing texts also tells apart numbers that compare equal, such as 0.0 and -0.0.
      EXPECT_EQ(write_compact(*parsed), write_compact(value));
    }
  }
}

}  // namespace
}  // namespace orvane::json
