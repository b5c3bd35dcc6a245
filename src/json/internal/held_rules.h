#pragma once
// Internal: what the sources over an already held value (a parsed Value, a
// tagged enum's buffered body, a record's unclaimed entries) share, whether
// they borrow the value or own it.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::json {

// What sets one kind of held value apart from another.
struct TreeRules {
  std::string_view null_text;  // how null describes itself
  bool buffered;               // over-long arrays and integer tags follow the buffered rules
};
inline constexpr TreeRules parsed_rules{"null", false};
inline constexpr TreeRules tagged_body_rules{"unit value", true};
inline constexpr TreeRules unclaimed_rules{"null", true};

// A held value as its messages see it; `text` is borrowed from the value.
struct HeldView {
  Kind kind = Kind::null;
  bool boolean = false;
  Number number;
  std::string_view text;
};

// The found part of a type message: "null", "boolean `true`", "map"...
std::string describe_held(const HeldView& value, const TreeRules& rules);

// The variant an internally tagged enum's tag names: a name in `tags`, or
// (buffered bodies only) its index.
std::size_t find_tag(const HeldView& tag, std::span<const std::string_view> tags, const TreeRules& rules);

// A record's positional form given `length` elements for its `fields` positions.
[[noreturn]] void fail_over_long_array(std::size_t length, std::size_t fields, const TreeRules& rules);

}  // namespace orvane::json
