#pragma once
// Internal: a source that reads a parsed Value in place. It borrows the value
// (which must outlive it), copies only what the reader keeps, and passes over
// skipped members without touching them.
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/internal/held_rules.h"
#include "json/internal/source_overrides.h"
#include "json/source.h"

namespace orvane::json {

class ValueSource final : public Source {
 public:
  ValueSource(const Value& root, TreeRules rules);

  // The body of an internally tagged enum held in `root`: the object without
  // its "type" member, or the array without its first element, read as a record.
  static ValueSource tagged_body(const Value& root, std::string_view tag_key);

  ORVANE_JSON_SOURCE_OVERRIDES;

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
