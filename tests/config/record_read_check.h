#pragma once
// Reads one JSON text through both sources a configuration record comes from:
// the text reader and the parsed-value reader. Both must give the same record,
// or the same message (text messages add " at line L column C").
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/read_write.h"

namespace orvane::config::testing {

template <class T>
struct ReadCase {
  const char* name;
  std::string_view json;
  std::optional<T> expected;  // the record on success
  std::string error = {};     // the message of both sources on failure
  // Set where the text reader words the failure its own way (over-long
  // arrays) or where only text can hold the fault (a repeated key).
  std::optional<std::string> text_error = std::nullopt;
  bool text_only = false;
};

template <class T>
void check_read(const ReadCase<T>& c) {
  SCOPED_TRACE(c.name);
  const Result<T> from_text = json::read_text<T>(c.json);
  if (c.expected) {
    ASSERT_TRUE(from_text.has_value()) << "text: " << from_text.error();
    EXPECT_EQ(*from_text, *c.expected) << "text";
  } else {
    ASSERT_FALSE(from_text.has_value()) << "text source read it";
    const std::string wanted = c.text_error.value_or(c.error) + " at line ";
    EXPECT_TRUE(from_text.error().starts_with(wanted)) << "text: " << from_text.error() << "\nwanted: " << wanted;
  }
  if (c.text_only) return;

  const Result<json::Value> parsed = json::parse(c.json);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  const Result<T> from_value = json::read_value<T>(*parsed);
  if (c.expected) {
    ASSERT_TRUE(from_value.has_value()) << "value: " << from_value.error();
    EXPECT_EQ(*from_value, *c.expected) << "value";
  } else {
    ASSERT_FALSE(from_value.has_value()) << "value source read it";
    EXPECT_EQ(from_value.error(), c.error) << "value";
  }
}

template <class T, std::size_t N>
void check_reads(const ReadCase<T> (&cases)[N]) {
  for (const ReadCase<T>& c : cases) check_read(c);
}

// The compact text, and the value form holding the same keys.
template <class T>
void check_written(const T& record, std::string_view compact) {
  EXPECT_EQ(json::write_compact(record), compact);
  const Result<json::Value> parsed = json::parse(compact);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(json::write_value(record), *parsed);
}

}  // namespace orvane::config::testing
