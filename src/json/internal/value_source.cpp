/*
 * Reads a Value tree through the Source calls without changing it: the source keeps pointers and
 * iterators into the tree, which must outlive it. pending_ marks the value to read next; reading
 * clears it, and next_key or next_element sets it. A begin call opens a frame over the container,
 * popped when its entries run out or by end_record_array. For a tagged value, read_tagged finds
 * the tag and returns a second source over the same value that hides it.
 */
#include "json/internal/value_source.h"

#include <algorithm>
#include <utility>
#include <memory>

#include "json/internal/content.h"
#include "json/internal/unclaimed_entries.h"

namespace orvane::json {

namespace {


// Only the field that matches the kind is filled, as the typed getters throw on a value of another
// type.
HeldView view(const Value& value) {
  HeldView out;
  out.kind = kind_of(value);
  if (out.kind == Kind::boolean) out.boolean = value.get<bool>();
  if (out.kind == Kind::number) out.number = number_of(value);
  if (out.kind == Kind::string) out.text = value.get_ref<const std::string&>();
  return out;
}

}  // namespace

ValueSource::ValueSource(const Value& root, TreeRules rules) : rules_(rules), pending_(&root) {}

// The tag is left in the tree and only marked for hiding; begin acts on the mark.
ValueSource ValueSource::tagged_body(const Value& root, std::string_view tag_key) {
  ValueSource body(root, tagged_body_rules);
  body.tagged_body_ = true;
  body.tag_key_ = tag_key;
  return body;
}

const Value& ValueSource::pending() {
  if (pending_ == nullptr) fail("value is missing");
  return *pending_;
}

std::string ValueSource::describe(const Value& value) const { return describe_held(view(value), rules_); }

Kind ValueSource::peek() { return kind_of(pending()); }

bool ValueSource::take_null() {
  if (!pending().is_null()) return false;
  pending_ = nullptr;
  return true;
}

bool ValueSource::read_bool(std::string_view expecting) {
  if (!pending().is_boolean()) invalid_type(expecting);
  return std::exchange(pending_, nullptr)->get<bool>();
}

Number ValueSource::read_number(std::string_view expecting) {
  if (!pending().is_number()) invalid_type(expecting);
  return number_of(*std::exchange(pending_, nullptr));
}

std::string ValueSource::read_string(std::string_view expecting) {
  if (!pending().is_string()) invalid_type(expecting);
  return std::exchange(pending_, nullptr)->get_ref<const std::string&>();
}

Value ValueSource::read_value() { return *std::exchange(pending_, nullptr); }

void ValueSource::skip_value() { pending_ = nullptr; }

void ValueSource::begin(Value::value_t type, std::string_view expecting) {
  const Value& container = pending();
  if (container.type() != type) invalid_type(expecting);
  Frame frame{container.cbegin(), container.cend(), container.size(), false};
  // The mark applies to the outermost container alone, so it is cleared here; a nested object
  // keeps a member named like the tag.
  if (std::exchange(tagged_body_, false)) {
    if (type == Value::value_t::object) {
      frame.skip_tag = true;
    } else {
      // read_tagged only hands over arrays that hold their tag first.
      ++frame.next;
      // Keeps the length in step with the items left to read: ["a", 1, 2] counts 2, so a record of
      // two fields fits.
      --frame.length;
    }
  }
  frames_.push_back(frame);
  pending_ = nullptr;
}

void ValueSource::begin_object() { begin(Value::value_t::object, "a map"); }

bool ValueSource::next_key(std::string_view& key) {
  Frame& frame = frames_.back();
  // Runs before the end test because the tag may be the last member: in {"x": 1, "t": "a"} with
  // tag t, the call after x skips t and returns false. Keys are unique, so one step is enough.
  if (frame.skip_tag && frame.next != frame.end && frame.next.key() == tag_key_) ++frame.next;
  if (frame.next == frame.end) {
    frames_.pop_back();
    return false;
  }
  key = frame.next.key();
  pending_ = &*frame.next++;
  return true;
}

void ValueSource::begin_array() { begin(Value::value_t::array, "a sequence"); }

bool ValueSource::next_element() {
  Frame& frame = frames_.back();
  if (frame.next == frame.end) {
    frames_.pop_back();
    return false;
  }
  pending_ = &*frame.next++;
  return true;
}

// Call it in place of the next_element that would return false, since that call pops the frame
// too.
void ValueSource::end_record_array(std::size_t fields) {
  const std::size_t length = frames_.back().length;
  frames_.pop_back();
  if (length != fields) fail_over_long_array(length, fields, rules_);
}

// The name is checked before the value, so {"x": 1} with an unknown x reports the variant, not the
// number.
std::size_t ValueSource::read_variant(std::span<const std::string_view> names) {
  const Value& value = pending();
  std::string_view name;
  if (value.is_string()) {
    name = value.get_ref<const std::string&>();
  } else if (value.is_object()) {
    if (value.size() != 1) fail("invalid value: map, expected map with a single key");
    name = value.cbegin().key();
  } else {
    invalid_type("string or map");
  }
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) fail(unknown_variant_message(name, names));
  if (value.is_object()) {
    const Value& unit = *value.cbegin();
    if (!unit.is_null()) fail("invalid type: " + describe(unit) + ", expected unit");
  }
  pending_ = nullptr;
  return static_cast<std::size_t>(found - names.begin());
}

TaggedBody ValueSource::read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                                    std::string_view expecting) {
  const Value& value = pending();
  std::size_t variant = 0;
  if (value.is_object()) {
    const auto tag = value.find(tag_key);
    if (tag == value.end()) fail(missing_tag(tag_key));
    variant = find_tag(view(*tag), tags, rules_);
  } else if (value.is_array()) {
    if (value.empty()) fail(missing_tag(tag_key));
    variant = find_tag(view(value.front()), tags, rules_);
  } else {
    invalid_type(expecting);
  }
  pending_ = nullptr;
  return {variant, std::make_unique<ValueSource>(tagged_body(value, tag_key))};
}

void ValueSource::stash(std::string key, UnclaimedEntries& into) {
  // The entries keep their own Content, so the value is converted and the tree stays whole.
  into.impl().add(std::move(key), content_from_value(pending()));
  pending_ = nullptr;
}

void ValueSource::invalid_type(std::string_view expecting) {
  fail("invalid type: " + describe(pending()) + ", expected " + std::string(expecting));
}

void ValueSource::fail(std::string message) { throw ReadError{std::move(message), false}; }

void ValueSource::duplicate_field(std::string_view key) { fail("duplicate field `" + std::string(key) + "`"); }

}  // namespace orvane::json
