/*
 * Turns a value already held in memory into error text or a variant index. Callers pass a
 * HeldView, which borrows the value's text, with TreeRules that choose the wording and whether a
 * tag may be a number. Failures are thrown as a ReadError marked unpositioned, so nothing here
 * needs to know about a text position.
 */
#include "json/internal/held_rules.h"

#include <algorithm>

#include "core/text.h"
#include "json/internal/content.h"
#include "json/source.h"

namespace orvane::json {
namespace {

[[noreturn]] void throw_read_error(std::string message) { throw ReadError{std::move(message), false}; }

}  // namespace

std::string describe_held(const HeldView& value, const TreeRules& rules) {
  switch (value.kind) {
    case Kind::null:
      return std::string(rules.null_text);
    case Kind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::number:
      return describe_number(value.number);
    case Kind::string:
      return "string " + core::debug_quoted(value.text);
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return {};
}

std::size_t find_tag(const HeldView& tag, std::span<const std::string_view> tags, const TreeRules& rules) {
  if (tag.kind == Kind::string) {
    // The index found is the variant: with tags `a` and `b`, the text `b` gives 1.
    const auto found = std::find(tags.begin(), tags.end(), tag.text);
    if (found == tags.end()) throw_read_error(unknown_variant_message(tag.text, tags));
    return static_cast<std::size_t>(found - tags.begin());
  }
  // Only a buffered body may name its variant by position.
  if (rules.buffered && tag.kind == Kind::number && tag.number.type == Number::Type::u64) {
    // With 3 tags, indexes 0 to 2 pass and 3 throws. Negative and fractional numbers carry another
    // type, so they end in the type error below.
    if (tag.number.u >= tags.size()) {
      throw_read_error("invalid value: integer `" + std::to_string(tag.number.u) + "`, expected variant index 0 <= i < " +
           std::to_string(tags.size()));
    }
    return static_cast<std::size_t>(tag.number.u);
  }
  throw_read_error("invalid type: " + describe_held(tag, rules) + ", expected variant identifier");
}

void fail_over_long_array(std::size_t length, std::size_t fields, const TreeRules& rules) {
  if (rules.buffered) {
    throw_read_error("invalid length " + std::to_string(length) + ", expected " + std::to_string(fields) +
         (fields == 1 ? " element in sequence" : " elements in sequence"));
  }
  throw_read_error("invalid length " + std::to_string(length) + ", expected fewer elements in array");
}

}  // namespace orvane::json
