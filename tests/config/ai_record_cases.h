#pragma once
// Table-driven checks for the AI section's records: each case is read from
// JSON text and, parsed first, from a JSON value; what was read is written back
// compact and compared with the case's golden, or the read must fail with the
// case's message.
#include <gtest/gtest.h>

#include <regex>
#include <span>
#include <string>
#include <string_view>

#include "json/read_write.h"

namespace orvane::config::testing_support {

// A golden starting with this marker is an error message instead.
inline constexpr std::string_view error_marker = "error: ";
// For `value_expected`: the case holds what a parsed value cannot (a repeated key).
inline constexpr std::string_view text_only = "text only";
// A provider record with every field unset, as written back.
inline constexpr std::string_view unset_provider = R"({"enabled":null,"endpoint":null,"api_key":null,"model":null})";

struct RecordCase {
  const char* name;
  std::string_view input;
  std::string_view expected;             // compact write-back, or error_marker + message
  std::string_view value_expected = {};  // when the parsed-value source differs
};

inline std::string without_position(const std::string& message) {
  static const std::regex position(" at line \\d+ column \\d+$");
  return std::regex_replace(message, position, "");
}

template <class T>
std::string outcome(const Result<T>& read, bool strip_position) {
  if (!read) return std::string(error_marker) + (strip_position ? without_position(read.error()) : read.error());
  return json::write_compact(*read);
}

template <class T>
void check_record_cases(std::span<const RecordCase> cases) {
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(json::read_text<T>(c.input), true), c.expected) << "from text";
    if (c.value_expected == text_only) continue;
    const auto value = json::parse(c.input);
    ASSERT_TRUE(value.has_value()) << value.error();
    const std::string_view expected = c.value_expected.empty() ? c.expected : c.value_expected;
    EXPECT_EQ(outcome(json::read_value<T>(*value), false), expected) << "from a parsed value";
  }
}

}  // namespace orvane::config::testing_support
