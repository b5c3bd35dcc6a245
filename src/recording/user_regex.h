#pragma once
// Regular expressions written by users, on RE2 (linear time, so no rule can
// hang a dictation). "\s", "\d" and "\w" are Unicode-aware here, as users of
// Perl-style engines expect: "\s" also matches the ideographic space.
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace re2 {
class RE2;
}

namespace orvane::recording {

class CompiledPattern {
 public:
  // The error is RE2's own description of the problem.
  static Result<std::shared_ptr<const CompiledPattern>> compile(std::string_view pattern);
  ~CompiledPattern();

  // Replaces every non-overlapping match. In `replacement`, "$1"/"${1}" and
  // "$name"/"${name}" insert a group (nothing when it did not take part or
  // does not exist) and "$$" a dollar sign; everything else is literal.
  std::string replace_all(std::string_view text, std::string_view replacement) const;

 private:
  explicit CompiledPattern(std::unique_ptr<re2::RE2> regex);
  std::unique_ptr<re2::RE2> regex_;
};

}  // namespace orvane::recording
