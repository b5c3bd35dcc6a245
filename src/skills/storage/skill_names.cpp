#include "skills/storage/skill_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/text.h"

namespace orvane::skills {

namespace {

constexpr std::string_view kForbiddenCharacters = "/\\:*?\"<>|";

bool has_control_character(std::string_view name) {
  return std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool is_reserved_device_name(std::string_view name) {
  const std::string stem = core::ascii_lower(name.substr(0, name.find('.')));
  static constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
  if (std::ranges::find(kDevices, stem) != kDevices.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

Result<void> validate_skill_name(std::string_view name) {
  const std::string_view trimmed = core::trim_white_space(name);
  if (trimmed.empty()) return fail("Skill name cannot be empty");
  if (trimmed.size() != name.size()) return fail("Skill name cannot start or end with whitespace");
  if (name == "." || name == "..") return fail("Skill name cannot be '.' or '..'");
  if (name.starts_with('.')) return fail("Skill name cannot start with '.'");
  if (name.ends_with('.') || name.ends_with(' ')) return fail("Skill name cannot end with '.' or ' '");
  for (const char c : kForbiddenCharacters) {
    if (name.find(c) != std::string_view::npos) return fail(fmt::format("Skill name cannot contain '{}'", c));
  }
  if (has_control_character(name)) return fail("Skill name cannot contain control characters");
  if (is_reserved_device_name(name)) return fail(fmt::format("'{}' is a reserved name", name));
  if (name.size() > kMaxSkillNameBytes) {
    return fail(fmt::format("Skill name too long ({} bytes, max {})", name.size(), kMaxSkillNameBytes));
  }
  return {};
}

Result<void> check_plain_folder_name(std::string_view name) {
  const bool plain = !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
                     !has_control_character(name) && !name.ends_with('.') && !name.ends_with(' ');
  if (!plain) return fail(fmt::format("Invalid skill folder name: '{}'", name));
  return {};
}

std::string unique_skill_name(std::string_view name, const std::vector<std::string>& used) {
  auto taken = [&](std::string_view candidate) { return std::ranges::find(used, candidate) != used.end(); };
  if (!taken(name)) return std::string(name);
  for (int n = 2;; ++n) {
    std::string candidate = fmt::format("{}-{}", name, n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace orvane::skills
