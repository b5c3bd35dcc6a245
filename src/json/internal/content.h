#pragma once
// Internal to the json module: a JSON value kept exactly as it stood (members
// in order, repeated keys kept), used for buffered objects, and the error that
// carries a failure up to the read entry point.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"

namespace orvane::json {

struct Content {
  Kind kind = Kind::null;
  bool boolean = false;
  Number number;
  std::string text;
  std::vector<Content> items;
  std::vector<std::pair<std::string, Content>> members;
};

// The reader's kind of a parsed value.
Kind kind_of(const Value& value);
// The number a Value of kind number holds, in the reader's three kinds.
Number number_of(const Value& value);

Content content_from_value(const Value& value);
Value value_from_content(Content&& content);

// A failure on its way to the read entry point. Text sources position their
// own failures; the others are positioned (when read from text) where the
// text reader stands when the failure reaches it.
struct ReadError {
  std::string message;
  bool positioned = false;
};

// "missing field `type`": a tagged enum without its tag.
std::string missing_tag(std::string_view tag_key);

// "expected `a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names);

}  // namespace orvane::json
