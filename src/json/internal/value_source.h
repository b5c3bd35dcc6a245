#pragma once
// Internal: a source that reads a parsed Value in place. It borrows the value
// (which must outlive it), copies only what the reader keeps, and passes over
// skipped members without touching them.
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/internal/held_rules.h"
#include "json/source.h"

namespace orvane::json {

class ValueSource final : public Source {
 public:
  ValueSource(const Value& root, TreeRules rules);

  // The body of an internally tagged enum held in `root`: the object without
  // its "type" member, or the array without its first element, read as a record.
  static ValueSource tagged_body(const Value& root, std::string_view tag_key);

  Kind peek() override;
  bool take_null() override;
  bool read_bool(std::string_view expecting) override;
  Number read_number(std::string_view expecting) override;
  std::string read_string(std::string_view expecting) override;
  Value read_value() override;
  void skip_value() override;
  void begin_object() override;
  bool next_key(std::string_view& key) override;
  void begin_array() override;
  bool next_element() override;
  void end_record_array(std::size_t fields) override;
  std::size_t read_variant(std::span<const std::string_view> names) override;
  TaggedBody read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                         std::string_view expecting) override;
  void stash(std::string key, UnclaimedEntries& into) override;
  [[noreturn]] void invalid_type(std::string_view expecting) override;
  [[noreturn]] void fail(std::string message) override;
  [[noreturn]] void duplicate_field(std::string_view key) override;

 private:
  // An open object or array: the entries still to visit.
  struct Frame {
    Value::const_iterator next;
    Value::const_iterator end;
    std::size_t length;  // entries the container offers (the tag excluded)
    bool skip_tag;       // the object is a tagged body: its tag member is not a field
  };
  const Value& pending();
  void begin(Value::value_t type, std::string_view expecting);
  std::string describe(const Value& value) const;

  TreeRules rules_;
  const Value* pending_;
  bool tagged_body_ = false;  // the root container leaves out its tag
  std::string_view tag_key_;  // of a tagged body
  std::vector<Frame> frames_;
};

}  // namespace orvane::json
