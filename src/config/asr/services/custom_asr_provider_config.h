#pragma once
// A user-defined OpenAI-compatible speech endpoint; selected when the speech
// section's `provider` equals its `id` (ids begin "custom_asr_provider_").
// Members are declared in write order.
#include <optional>
#include <string>
#include <vector>

namespace orvane::config {

struct CustomAsrProviderConfig {
  std::string id;
  std::string name;
  std::optional<bool> enabled;  // only false switches the entry off
  std::optional<std::string> endpoint;
  std::optional<std::string> api_key;
  std::optional<std::string> model;
  std::vector<std::string> models;  // first non-blank one is used when `model` is blank

  bool operator==(const CustomAsrProviderConfig&) const = default;
};

}  // namespace orvane::config
