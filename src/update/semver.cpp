/*
 * Parses, orders and prints semantic versions. parse_semver cuts the text from the right, first
 * build metadata, then pre-release, then the three numbers, checking each piece with the small
 * helpers. The ordering relies on what the parser enforces: numeric identifiers it accepted have
 * no leading zeros, which lets compare_identifier work on text alone.
 */
#include "update/semver.h"

#include <charconv>
#include <tuple>

namespace orvane::update {

namespace semver {

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// A numeric part: digits without a leading zero.
Result<std::uint64_t> number(std::string_view text, std::string_view what) {
  // "0" passes and "01" does not. With digits only, the conversion below can fail only by
  // overflow.
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return fail("invalid " + std::string(what) + " number");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 18446744073709551616, one above the largest 64-bit value, ends here.
  if (error != std::errc() || end != text.data() + text.size()) return fail(std::string(what) + " number too large");
  return value;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// callers' checks rely on this to refuse stray dots. The parts are views into `text`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text = text.substr(at + 1);
  }
}

// Identifiers of digits only compare numerically and rank below the others.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros, the longer number is the larger: "9" is below "10" because 1 < 2. At
    // equal length, text order is numeric order. Nothing is converted, so identifiers too big for
    // 64 bits compare correctly.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace semver

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (const auto order = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); order != 0) {
    return order;
  }
  if (pre_release.empty() || other.pre_release.empty()) {
    // Compares two bools, with false below true: for 1.0.0 against 1.0.0-beta this is true <=>
    // false, which is greater. Two releases come out equal.
    return pre_release.empty() <=> other.pre_release.empty();  // the release ranks above its pre-releases
  }
  for (std::size_t i = 0; i < pre_release.size() && i < other.pre_release.size(); ++i) {
    if (const auto order = semver::compare_identifier(pre_release[i], other.pre_release[i]); order != 0) return order;
  }
  // When all shared identifiers are equal, the longer list ranks higher: "beta" is below "beta.1".
  return pre_release.size() <=> other.pre_release.size();
}

Result<SemVer> parse_semver(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  SemVer version;
  // The build part is cut off before the search for "-", since it may hold dashes itself:
  // "1.2.3+a-b" has the build "a-b" and no pre-release. A second "+" stays in the build text and
  // is refused there.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    for (const auto part : semver::split(version.build, '.')) {
      if (!semver::is_identifier(part)) return fail("invalid build metadata");
    }
    text = text.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to the identifiers, so "1.2.3-x-y.1" gives
  // "x-y" and "1".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : semver::split(text.substr(dash + 1), '.')) {
      if (!semver::is_identifier(part)) return fail("invalid pre-release identifier");
      // Applies to identifiers of digits only: "01" is refused, while "0" and "0a" pass.
      if (semver::is_digits(part) && part.size() > 1 && part.front() == '0') {
        return fail("invalid leading zero in pre-release identifier");
      }
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto numbers = semver::split(text, '.');
  if (numbers.size() != 3) return fail("expected major.minor.patch");
  auto major = semver::number(numbers[0], "major");
  if (!major) return fail(major.error());
  auto minor = semver::number(numbers[1], "minor");
  if (!minor) return fail(minor.error());
  auto patch = semver::number(numbers[2], "patch");
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  // The first identifier follows "-" and the others ".", so the list {"beta", "1"} prints as
  // "-beta.1".
  for (std::size_t i = 0; i < version.pre_release.size(); ++i) text += (i == 0 ? "-" : ".") + version.pre_release[i];
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace orvane::update
