#pragma once
// Facts about the edition the front end runs in, and the update feed to ask.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace orvane::app::shell {

// Fixed at build time; "internal" (trimmed, any ASCII case) unlocks the
// developer capabilities, anything else is the public build.
inline constexpr std::string_view kBuildFlavor = "public";

// The object answered by get_edition_info, keys in their fixed order.
nlohmann::ordered_json edition_info(std::string_view build_flavor = kBuildFlavor);

// "beta" when the test plan is on or the version's pre-release part has a
// segment "beta" (any ASCII case); otherwise "latest".
std::string_view update_channel(std::optional<bool> test_plan, std::string_view version);

}  // namespace orvane::app::shell
