#pragma once
// `network` of config.json: how the shared HTTP clients reach the internet.
// Texts are stored as written; parse_proxy_settings gives them their meaning.
#include <optional>
#include <string>

namespace orvane::config {

struct NetworkSettings {
  std::optional<std::string> proxy_mode;  // "auto", "system", "manual", "none"; absent or blank: auto
  std::optional<std::string> proxy_url;   // used in mode "manual" only

  bool operator==(const NetworkSettings&) const = default;
};

}  // namespace orvane::config
