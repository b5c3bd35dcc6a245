#pragma once
// What the secret detector's parts share: walking every match of a pattern
// and reading a match as a view. Pure.
#include <re2/re2.h>

#include <algorithm>
#include <string_view>

namespace orvane::total_recall::learning::secret_scan {

inline std::string_view view(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

// Where `piece`, a part of `text`, begins in it.
inline std::size_t offset_in(std::string_view text, const re2::StringPiece& piece) {
  return static_cast<std::size_t>(piece.data() - text.data());
}

// Whether `test` holds for any match (at most three groups); the text before
// each start stays the context of a word boundary.
template <class Test>
bool any_match(std::string_view text, const RE2& pattern, Test test) {
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[4];
  const int count = std::min(pattern.NumberOfCapturingGroups() + 1, 4);
  for (std::size_t start = 0;
       start < text.size() && pattern.Match(whole, start, text.size(), RE2::UNANCHORED, groups, count);) {
    if (test(groups)) return true;
    start = offset_in(text, groups[0]) + std::max<std::size_t>(groups[0].size(), 1);
  }
  return false;
}

}  // namespace orvane::total_recall::learning::secret_scan
