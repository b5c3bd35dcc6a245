#pragma once
// How the provider test and the voice assistant read a failed model call:
// an ordered table of rows, each naming the markers (case-sensitive
// substrings) of the failure texts it takes and the text it shows; the first
// row with a marker in the failure text decides. Pure; any thread.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::net {

struct FailureTextRow {
  std::array<std::string_view, 2> markers;  // either one; an empty marker is none
  std::string_view text;
};

inline std::optional<std::string_view> first_failure_text(std::string_view failure,
                                                          std::span<const FailureTextRow> rows) {
  for (const FailureTextRow& row : rows) {
    const bool named = std::ranges::any_of(row.markers, [failure](std::string_view marker) {
      return !marker.empty() && failure.find(marker) != std::string_view::npos;
    });
    if (named) return row.text;
  }
  return std::nullopt;
}

}  // namespace orvane::net
