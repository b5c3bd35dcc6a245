#pragma once
// Internal: a source over a held value (a parsed Value, a tagged enum's
// buffered body, or a record's unclaimed entries).
#include <string_view>
#include <vector>

#include "json/internal/content.h"
#include "json/source.h"

namespace orvane::json {

// What sets one kind of held value apart from another.
struct TreeRules {
  std::string_view null_text;  // how null describes itself
  bool buffered;               // over-long arrays and integer tags follow the buffered rules
};
inline constexpr TreeRules parsed_rules{"null", false};
inline constexpr TreeRules tagged_body_rules{"unit value", true};
inline constexpr TreeRules unclaimed_rules{"null", true};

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
  bool next_key(std::string& key) override;
  void begin_array() override;
  bool next_element() override;
  void end_record_array(std::size_t fields) override;
  std::size_t read_variant(std::span<const std::string_view> names) override;
  TaggedBody read_tagged(std::span<const std::string_view> tags, std::string_view expecting) override;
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
  std::size_t find_tag(Content& tag, std::span<const std::string_view> tags);

  Content root_;
  TreeRules rules_;
  Content* pending_;
  std::vector<Frame> frames_;
};

}  // namespace orvane::json
