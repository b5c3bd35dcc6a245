// Every error text of the strict text reader, with the position it reports.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>

#include "json/probe_record.h"

namespace orvane::json {
using test::Color;
using test::Probe;

namespace {

// The label is what gtest prints for a case, and the message is the whole error text, position
// included.
struct Case {
  const char* label;
  std::string text;
  std::string message;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Case.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Cases for parse(), which reads into a free value, so a failure here comes from the grammar or
// its limits and not from a record's fields.
class SyntaxErrors : public testing::TestWithParam<Case> {};

TEST_P(SyntaxErrors, ReportTextAndPosition) {
  const auto result = parse(GetParam().text);
  // Stops the case when the text is read, since the message may only be asked of a result that
  // failed.
  ASSERT_FALSE(result) << "read without error";
  EXPECT_EQ(result.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SyntaxErrors,
    testing::Values(
        Case{"empty", "", "EOF while parsing a value at line 1 column 1"},
        Case{"only_whitespace", "  \n", "EOF while parsing a value at line 1 column 3"},
        Case{"open_object", "{", "EOF while parsing an object at line 1 column 1"},
        Case{"open_list", "[", "EOF while parsing a list at line 1 column 1"},
        Case{"open_string", "\"abc", "EOF while parsing a string at line 1 column 4"},
        Case{"key_without_colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        Case{"key_at_end", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        Case{"value_missing_at_end", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
        Case{"comma_at_end", "{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        Case{"members_without_comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        Case{"number_key", "{1:2}", "key must be a string at line 1 column 2"},
        Case{"number_key_after_comma", "{\"a\":1,2}", "key must be a string at line 1 column 8"},
        Case{"object_cut_after_member", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        Case{"comma_before_brace", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        Case{"comma_before_bracket", "[1,]", "trailing comma at line 1 column 4"},
        Case{"elements_without_comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        Case{"list_comma_at_end", "[1,", "EOF while parsing a value at line 1 column 3"},
        Case{"short_null", "nul", "EOF while parsing a value at line 1 column 3"},
        Case{"misspelt_null", "nulx", "expected ident at line 1 column 4"},
        Case{"misspelt_true", "[tru ]", "expected ident at line 1 column 5"},
        Case{"second_value", "{} x", "trailing characters at line 1 column 4"},
        Case{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        Case{"not_a_value", "[x]", "expected value at line 1 column 2"},
        Case{"not_utf8", "\"a\xFF\"", "invalid unicode code point at line 1 column 4"},
        Case{"encoded_surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        Case{"raw_control_character", "\"a\x01\"",
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        Case{"raw_line_feed", "{\"a\":\"x\ny\"}",
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
        Case{"bad_escape", "\"\\x\"", "invalid escape at line 1 column 3"},
        Case{"short_hex_escape", "\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        Case{"bad_hex_digits", "\"\\uZZZZ\"", "invalid escape at line 1 column 7"},
        Case{"lone_trailing_surrogate", "\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        Case{"surrogate_without_pair", "\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        Case{"surrogate_wrong_pair", "\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        Case{"leading_zero", "01", "invalid number at line 1 column 2"},
        Case{"lone_minus", "-", "EOF while parsing a value at line 1 column 1"},
        Case{"minus_letter", "-a", "invalid number at line 1 column 2"},
        Case{"point_at_end", "1.", "EOF while parsing a value at line 1 column 2"},
        Case{"point_letter", "1.x", "invalid number at line 1 column 3"},
        Case{"exponent_at_end", "1e", "EOF while parsing a value at line 1 column 2"},
        Case{"exponent_letter", "1e+x", "invalid number at line 1 column 4"},
        Case{"huge_number", "1e400", "number out of range at line 1 column 5"},
        Case{"nesting_128", std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
        Case{"nesting_in_object", "{\"a\":" + std::string(127, '['), "recursion limit exceeded at line 1 column 132"},
        Case{"later_line", "{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
        Case{"cut_after_line_feed", "{\n  \"a\": 1,\n", "EOF while parsing a value at line 2 column 10"},
        Case{"second_line_value", "[1,\n x]", "expected value at line 2 column 2"}));

TEST(TextReader, AcceptsTheEdgesOfTheGrammar) {
  // 127 levels are the deepest nesting that is read; the nesting_128 case shows the next one
  // failing.
  EXPECT_TRUE(parse(std::string(127, '[') + std::string(127, ']')));
  EXPECT_TRUE(parse(" \t\r\n{\"a\" : [ 1 , -2.5e+3 , \"\\ud83d\\ude00\\u00e9\\/\" ] }\n\t "));
  const auto value = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), R"({"a":2,"b":3})");  // last repeated key wins in a free value
  // The two escapes join into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
  // takes four bytes in UTF-8.
  EXPECT_EQ(parse("\"\\ud83d\\ude00\"")->get<std::string>(), "\xF0\x9F\x98\x80");
}

// An integer stays exact while it fits 64 bits, and beyond that becomes a double instead of
// failing. A fraction makes a float even when it is zero, as in 1.0.
TEST(TextReader, KeepsNumberKinds) {
  // This is 2^64 - 1, the largest unsigned value, so the next line, one higher, is already a
  // float.
  EXPECT_TRUE(parse("18446744073709551615")->is_number_unsigned());
  EXPECT_TRUE(parse("18446744073709551616")->is_number_float());
  EXPECT_EQ(parse("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(parse("-9223372036854775809")->is_number_float());
  EXPECT_TRUE(parse("1.0")->is_number_float());
  EXPECT_TRUE(parse("-0")->is_number_unsigned());  // no fraction, no exponent: the integer zero
  EXPECT_TRUE(parse("-0.0")->is_number_float());
  // A number too small for a double rounds to zero without an error, while 1e400 in the cases
  // above is out of range.
  EXPECT_EQ(parse("1e-400")->get<double>(), 0.0);
}

TEST(TextReader, ReadsDecimalsAsTheNearestDouble) {
  // Short decimals take a quicker path than the rest: on both sides of its
  // limits (17 and 19 digits, a 2^53 mantissa, powers of ten up to 10^22)
  // the value is the correctly rounded one, bit for bit.
  for (const std::string text :
       {"0.0125", "0.1", "0.3", "-0.0", "2.5E+3", "1e-5", "123.456e-5", "0e5", "9007199254740992.0",
        "9007199254740993.0", "900719925474099.3", "1234567890123456789.5", "0.1234567890123456789",
        "12345678901234567890.5", "1e22", "1e23", "1e-22", "1e-23", "4.5e21", "4.5e22", "3.0e-23",
        "1.7976931348623157e308", "5e-324", "0.000000000000000000000000001", "-7.25e-3"}) {
    double expected = 0;
    // from_chars gives the double nearest to the text. 9007199254740993.0, for instance, is 2^53 +
    // 1 and lies halfway between two doubles; the tie goes to the even one, 9007199254740992.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto read = read_text<double>(text);
    ASSERT_TRUE(read) << text;
    // The bits are compared because -0.0 == 0.0 holds for doubles, so a lost sign would pass an
    // ordinary comparison.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

// Cases read into a Probe, where well-formed text can still fail on its keys, types and ranges.
// They need a fixture of their own because the test body differs, while Case and its printing are
// shared.
class RecordErrors : public testing::TestWithParam<Case> {};

TEST_P(RecordErrors, ReportTextAndPosition) {
  const auto result = read_text<Probe>(GetParam().text);
  ASSERT_FALSE(result) << "read without error";
  EXPECT_EQ(result.error(), GetParam().message);
}

// A duplicate key is reported at its closing quote, before the colon is read: column 18 in the
// first case. A missing field shows only at the closing brace, when no more keys can come. A wrong
// scalar is reported at its last byte, so 4294967296, which is 2^32 and one too many for u32,
// gives column 30; a list in place of a string is reported one byte before its bracket. Unknown
// keys are skipped, but their values must be well formed and count towards the nesting limit. An
// enum written as a map needs exactly one known key, with null.
INSTANTIATE_TEST_SUITE_P(
    Documents, RecordErrors,
    testing::Values(
        Case{"duplicate_key", R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        Case{"duplicate_key_with_space", "{\"flag\":null,\"flag\" :true}",
             "duplicate field `flag` at line 1 column 19"},
        Case{"missing_required", R"({"count":1})", "missing field `name` at line 1 column 11"},
        Case{"misspelt_key_is_unknown", R"({"Name":"a"})", "missing field `name` at line 1 column 12"},
        Case{"malformed_unknown_value", R"({"x":[1,{"y":}],"name":"a"})", "expected value at line 1 column 14"},
        Case{"deep_unknown_value", "{\"x\":" + std::string(127, '[') + "]}",
             "recursion limit exceeded at line 1 column 132"},
        Case{"integer_for_string", R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        Case{"null_for_string", R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        Case{"list_for_string", R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
        Case{"string_for_bool", R"({"name":"a","flag":"true"})",
             "invalid type: string \"true\", expected a boolean at line 1 column 25"},
        Case{"number_for_bool", R"({"name":"a","flag":1})",
             "invalid type: integer `1`, expected a boolean at line 1 column 20"},
        Case{"negative_for_unsigned", R"({"name":"a","count":-5})",
             "invalid value: integer `-5`, expected u32 at line 1 column 22"},
        Case{"too_large_for_u32", R"({"name":"a","count":4294967296})",
             "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
        Case{"float_for_integer", R"({"name":"a","count":30.0})",
             "invalid type: floating point `30.0`, expected u32 at line 1 column 24"},
        Case{"beyond_64_bits", R"({"name":"a","count":18446744073709551616})",
             "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 40"},
        Case{"digits_for_integer", R"({"name":"a","count":"3"})",
             "invalid type: string \"3\", expected u32 at line 1 column 23"},
        Case{"number_for_record", "5", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
        Case{"string_for_record", " \"x\"", "invalid type: string \"x\", expected struct Probe at line 1 column 4"},
        Case{"short_array", R"(["a"])", "invalid length 2, expected struct Probe with 4 elements at line 1 column 5"},
        Case{"long_array", R"(["a",1,null,"red",0])", "trailing characters at line 1 column 19"},
        Case{"long_array_trailing_comma", R"(["a",1,null,"red",])", "trailing comma at line 1 column 19"},
        Case{"unknown_variant", R"({"name":"a","color":"pink"})",
             "unknown variant `pink`, expected one of `red`, `green`, `blue` at line 1 column 26"},
        Case{"number_for_enum", R"({"name":"a","color":1})", "expected value at line 1 column 21"},
        Case{"enum_map_with_value", R"({"name":"a","color":{"red":1}})",
             "invalid type: integer `1`, expected unit at line 1 column 28"},
        Case{"enum_map_unknown", R"({"name":"a","color":{"pink":null}})",
             "unknown variant `pink`, expected one of `red`, `green`, `blue` at line 1 column 27"},
        Case{"enum_empty_map", R"({"name":"a","color":{}})", "expected value at line 1 column 22"},
        Case{"enum_map_two_keys", R"({"name":"a","color":{"red":null,"blue":null}})",
             "expected value at line 1 column 31"}));

// Unknown keys are passed over even when repeated, as x is here, and keys are matched by case, so
// NAME neither fills name nor counts as its duplicate.
TEST(TextReader, ReadsRecordsLeniently) {
  const auto probe =
      read_text<Probe>(R"({"NAME":1,"x":[1,{"y":[]}],"name":"a","flag":null,"color":{"blue":null},"x":2})");
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(probe->name, "a");
  EXPECT_EQ(probe->flag, std::nullopt);
  EXPECT_EQ(probe->color, Color::blue);
  // An array fills the fields in the order name, count, flag, color. The last may be left out, as
  // here, whereas `["a"]` in the cases above ends too early.
  const auto positional = read_text<Probe>(R"(["b",7,true])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->count, 7u);
  EXPECT_EQ(positional->flag, true);
  // Both forms of a record may be mixed in one list, and the line feed after it does not count as
  // trailing characters.
  EXPECT_EQ(read_text<std::vector<Probe>>("[{\"name\":\"a\"}, [\"b\", 1, null]]\n")->size(), 2u);
}

}  // namespace
}  // namespace orvane::json
