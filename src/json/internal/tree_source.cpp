/*
 * Serves a buffered Content tree through the Source calls, moving values out as they are read.
 * pending_ marks the one value that may be read now: reading clears it, and next_key or
 * next_element sets it again. A begin call turns the pending container into a frame, which goes
 * when its entries run out or when end_record_array closes it. Failures throw ReadError.
 */
#include "json/internal/tree_source.h"

#include <algorithm>

#include "json/internal/unclaimed_entries.h"

namespace orvane::json {

namespace {

HeldView view(const Content& value) { return {value.kind, value.boolean, value.number, value.text}; }

}  // namespace

// The cursor starts at the member root_, not at the argument, which has been moved from by then.
TreeSource::TreeSource(Content root, TreeRules rules) : root_(std::move(root)), rules_(rules), pending_(&root_) {}

Content& TreeSource::pending() {
  if (pending_ == nullptr) fail("value is missing");
  return *pending_;
}

// Clears the cursor after the move, so a second read of the same value fails as missing instead of
// returning a hollowed one.
Content TreeSource::take() {
  Content out = std::move(pending());
  pending_ = nullptr;
  return out;
}

std::string TreeSource::describe(const Content& value) const { return describe_held(view(value), rules_); }

Kind TreeSource::peek() { return pending().kind; }

bool TreeSource::take_null() {
  if (pending().kind != Kind::null) return false;
  pending_ = nullptr;
  return true;
}

bool TreeSource::read_bool(std::string_view expecting) {
  if (pending().kind != Kind::boolean) invalid_type(expecting);
  return take().boolean;
}

Number TreeSource::read_number(std::string_view expecting) {
  if (pending().kind != Kind::number) invalid_type(expecting);
  return take().number;
}

std::string TreeSource::read_string(std::string_view expecting) {
  if (pending().kind != Kind::string) invalid_type(expecting);
  return std::move(take().text);
}

Value TreeSource::read_value() { return value_from_content(take()); }

void TreeSource::skip_value() { pending_ = nullptr; }

void TreeSource::begin_object() {
  if (pending().kind != Kind::object) invalid_type("a map");
  frames_.push_back({&pending(), 0});
  pending_ = nullptr;
}

// The key refers to the member's own text. A value left unread is simply passed over, since the
// next call moves the cursor on.
bool TreeSource::next_key(std::string_view& key) {
  Frame& frame = frames_.back();
  if (frame.next == frame.container->members.size()) {
    frames_.pop_back();
    return false;
  }
  auto& [member_key, member_value] = frame.container->members[frame.next++];
  key = member_key;
  pending_ = &member_value;
  return true;
}

void TreeSource::begin_array() {
  if (pending().kind != Kind::array) invalid_type("a sequence");
  frames_.push_back({&pending(), 0});
  pending_ = nullptr;
}

bool TreeSource::next_element() {
  Frame& frame = frames_.back();
  if (frame.next == frame.container->items.size()) {
    frames_.pop_back();
    return false;
  }
  pending_ = &frame.container->items[frame.next++];
  return true;
}

// Takes the place of the next_element call that would return false, as both pop the frame. The
// length counts every item, read or not: with 3 fields, an array of 5 fails.
void TreeSource::end_record_array(std::size_t fields) {
  const std::size_t length = frames_.back().container->items.size();
  frames_.pop_back();
  if (length != fields) fail_over_long_array(length, fields, rules_);
}

// Accepts a bare name or a one-member object whose value is null: with names red and blue, both
// "blue" and {"blue": null} give 1. An unknown name is reported before a wrong value.
std::size_t TreeSource::read_variant(std::span<const std::string_view> names) {
  Content& value = pending();
  std::string name;
  if (value.kind == Kind::string) {
    name = std::move(value.text);
  } else if (value.kind == Kind::object) {
    if (value.members.size() != 1) fail("invalid value: map, expected map with a single key");
    name = value.members[0].first;
  } else {
    invalid_type("string or map");
  }
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) fail(unknown_variant_message(name, names));
  if (value.kind == Kind::object) {
    const Content& unit = value.members[0].second;
    if (unit.kind != Kind::null) fail("invalid type: " + describe(unit) + ", expected unit");
  }
  pending_ = nullptr;
  return static_cast<std::size_t>(found - names.begin());
}

// Splits the tag from the rest and gives the rest to a new source that owns it. The tag may stand
// anywhere in an object, so all members are walked, and a second tag fails.
TaggedBody TreeSource::read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                                   std::string_view expecting) {
  Content& value = pending();
  Content body;
  std::size_t variant = 0;
  if (value.kind == Kind::object) {
    bool tagged = false;
    body.kind = Kind::object;
    for (auto& [key, member] : value.members) {
      if (key != tag_key) {
        body.members.emplace_back(key, std::move(member));
        continue;
      }
      if (tagged) duplicate_field(tag_key);
      variant = find_tag(view(member), tags, rules_);
      tagged = true;
    }
    if (!tagged) fail(missing_tag(tag_key));
  } else if (value.kind == Kind::array) {
    if (value.items.empty()) fail(missing_tag(tag_key));
    variant = find_tag(view(value.items[0]), tags, rules_);
    body.kind = Kind::array;
    // ["a", 1, 2] leaves [1, 2] as the body.
    std::move(value.items.begin() + 1, value.items.end(), std::back_inserter(body.items));
  } else {
    invalid_type(expecting);
  }
  pending_ = nullptr;
  return {variant, std::make_unique<TreeSource>(std::move(body), tagged_body_rules)};
}

void TreeSource::stash(std::string key, UnclaimedEntries& into) { into.impl().add(std::move(key), take()); }

void TreeSource::invalid_type(std::string_view expecting) {
  fail("invalid type: " + describe(pending()) + ", expected " + std::string(expecting));
}

void TreeSource::fail(std::string message) { throw ReadError{std::move(message), false}; }

void TreeSource::duplicate_field(std::string_view key) { fail("duplicate field `" + std::string(key) + "`"); }

}  // namespace orvane::json
