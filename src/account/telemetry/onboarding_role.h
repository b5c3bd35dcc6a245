#pragma once
// The role the user picked during onboarding, reported with the anonymous
// identity and without a login. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::account {

struct OnboardingRole {
  std::string role_key;
  std::optional<std::string> role_detail;
  std::uint32_t onboarding_flow_version = 0;
  std::optional<std::string> system_locale;
};

// The accepted key (aliases mapped), or "invalid role key".
Result<std::string> parse_onboarding_role_key(std::string_view key);
// The detail to send: the trimmed text for "other", none for every other key;
// "role detail is required" or "role detail is too long" (over 160 characters).
Result<std::optional<std::string>> validate_onboarding_role_detail(std::string_view accepted_key,
                                                                   const std::optional<std::string>& detail);

// Checks the choice, then sends it; the failure text for the caller.
boost::asio::awaitable<Result<void>> submit_onboarding_role(OnboardingRole role);

}  // namespace orvane::account
