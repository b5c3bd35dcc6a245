#pragma once
// Semantic versions (semver.org 2.0.0) as release manifests write them, and
// their precedence. Pure; any thread.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  std::string build;                     // after "+"; no part in precedence

  // Precedence: a pre-release ranks below its release; build metadata is ignored.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// "1.2.3", "1.2.3-beta.1", "1.2.3+build.7"; leading "v" characters are
// dropped first, as manifests may write "v1.2.3".
Result<SemVer> parse_semver(std::string_view text);

// The canonical text: "1.2.3-beta.1+build.7".
std::string to_string(const SemVer& version);

}  // namespace orvane::update
