#pragma once
// Internal: a source that owns the value it reads (a tagged enum's buffered
// body, or a record's unclaimed entries), moving out what it keeps.
#include <string_view>
#include <vector>

#include "json/internal/content.h"
#include "json/internal/held_rules.h"
#include "json/internal/source_overrides.h"
#include "json/source.h"

namespace orvane::json {

class TreeSource final : public Source {
 public:
  TreeSource(Content root, TreeRules rules);

  ORVANE_JSON_SOURCE_OVERRIDES;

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
