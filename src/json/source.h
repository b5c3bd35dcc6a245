#pragma once
// Where a reader takes its values from: JSON text, an already parsed Value, or
// a buffered object (the body of an internally tagged enum, or the entries a
// record with flattened groups set aside). Codecs pull values through this
// interface; each source applies its own rules for the few cases where the
// three differ (positions, repeated keys, over-long arrays, how null reads).
//
// Every failure ends the whole read: fail() and the read_* calls that meet the
// wrong kind of value throw, and the read entry points turn that into the
// Result's message. Codecs therefore never check for errors themselves.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::json {

class Source;

// Entries of an object that the record's own fields did not claim, in the
// order the source gave them; flattened groups take theirs out, the catch-all
// map takes the rest.
class UnclaimedEntries {
 public:
  UnclaimedEntries();
  ~UnclaimedEntries();
  UnclaimedEntries(const UnclaimedEntries&) = delete;
  UnclaimedEntries& operator=(const UnclaimedEntries&) = delete;

  // A source over the present entries whose key is one of `keys`, read as an
  // object; the entries are taken.
  std::unique_ptr<Source> take(std::span<const std::string_view> keys);
  // A source over every entry still present, read as an object.
  std::unique_ptr<Source> take_rest();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The body of an internally tagged enum: which variant, and its fields.
struct TaggedBody {
  std::size_t variant = 0;
  std::unique_ptr<Source> fields;
};

class Source {
 public:
  virtual ~Source() = default;

  // Kind of the next value (nothing is consumed).
  virtual Kind peek() = 0;
  // Consumes a null and returns true; otherwise leaves the value and returns false.
  virtual bool take_null() = 0;

  // Scalars. A value of another kind fails with the type message naming `expecting`.
  virtual bool read_bool(std::string_view expecting) = 0;
  virtual Number read_number(std::string_view expecting) = 0;
  virtual std::string read_string(std::string_view expecting) = 0;
  // The same into `out`, which may hold anything beforehand.
  virtual void read_string_into(std::string& out, std::string_view expecting) { out = read_string(expecting); }
  // Any JSON value, kept whole.
  virtual Value read_value() = 0;
  // Checks and drops the next value.
  virtual void skip_value() = 0;

  // Objects: after begin_object, next_key gives each key and leaves its value
  // pending (which must then be read or skipped); false at the end of the
  // object. The key's text stays valid until the next call on the source.
  // begin_object on anything but an object fails expecting "a map",
  // begin_array on anything but an array expecting "a sequence".
  virtual void begin_object() = 0;
  virtual bool next_key(std::string_view& key) = 0;
  // next_key for a reader that expects the key `likely` (a record's next
  // field, a key that needs no escaping): the text reader then matches it in
  // place instead of scanning, and gives `likely` itself as the key.
  virtual bool next_field_key(std::string_view& key, [[maybe_unused]] std::string_view likely) { return next_key(key); }
  // Arrays: after begin_array, next_element is true while an element is pending.
  virtual void begin_array() = 0;
  virtual bool next_element() = 0;
  // Closes a record's positional form after its `fields` positions were read
  // and elements are still left: the source's own over-long-array failure.
  virtual void end_record_array(std::size_t fields) = 0;

  // A plain enum given by name (or as {"name": null}); returns the index in `names`.
  virtual std::size_t read_variant(std::span<const std::string_view> names) = 0;
  // An internally tagged enum: the tag member `tag_key` ("type" unless the
  // enum names another) selects one of `tags`. `expecting` is "internally
  // tagged enum <Name>". `tag_key` outlives the body it hands over.
  virtual TaggedBody read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                                 std::string_view expecting) = 0;
  // Sets the pending value aside under `key`.
  virtual void stash(std::string key, UnclaimedEntries& into) = 0;

  // Where a text source stands: the byte offset of the next value once
  // peek() has looked at it, or just past the value last read. Sources that
  // are not text have no offsets.
  virtual std::optional<std::size_t> text_offset() const { return std::nullopt; }

  // Fails describing the next value: "invalid type: <found>, expected <expecting>".
  [[noreturn]] virtual void invalid_type(std::string_view expecting) = 0;
  // Fails with `message` (text sources add the position).
  [[noreturn]] virtual void fail(std::string message) = 0;
  // Fails a key met twice: "duplicate field `key`".
  [[noreturn]] virtual void duplicate_field(std::string_view key) = 0;
};

// "invalid value: integer `-1`, expected u32" and friends, shared by codecs.
std::string describe_integer(const Number& number);
std::string describe_number(const Number& number);

}  // namespace orvane::json
