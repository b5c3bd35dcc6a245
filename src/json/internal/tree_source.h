#pragma once
// Internal: a source that owns the value it reads (a tagged enum's buffered
// body, or a record's unclaimed entries), moving out what it keeps.
#include <string_view>
#include <vector>

#include "json/internal/content.h"
#include "json/internal/held_rules.h"
#include "json/source.h"

namespace orvane::json {

class TreeSource final : public Source {
 public:
  TreeSource(Content root, TreeRules rules);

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
  struct Frame {
    Content* container;
    std::size_t next;
  };
  Content& pending();
  Content take();
  std::string describe(const Content& value) const;

  Content root_;
  TreeRules rules_;
  Content* pending_;
  std::vector<Frame> frames_;
};

}  // namespace orvane::json
