#pragma once
// The settings of the maker's member speech service, reached with the login
// token (no credential here). Members are declared in write order.
#include <optional>
#include <string>

namespace orvane::config {

struct OrvaneMemberAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> model;  // absent: the client uses "orvane-asr"

  bool operator==(const OrvaneMemberAsrConfig&) const = default;
};

}  // namespace orvane::config
