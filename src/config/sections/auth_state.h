#pragma once
// `auth` of config.json: the signed-in user's profile snapshot. The login
// token itself never enters the configuration (it is in the credential store).
#include <optional>
#include <string>

namespace orvane::config {

// As the account service describes the user; stored under camelCase keys
// `id`, `displayName`, `avatarUrl`.
struct UserProfile {
  std::optional<std::string> id;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;

  bool operator==(const UserProfile&) const = default;
};

struct AuthState {
  std::optional<UserProfile> user;  // absent when nobody is signed in

  bool operator==(const AuthState&) const = default;
};

}  // namespace orvane::config
