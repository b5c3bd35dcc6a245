#pragma once
// The shape shared by the speech services reached with one API key. Plain
// values: copies are deep. Texts are kept exactly as read; users trim them
// and treat blank as absent. Members are declared in write order, which is
// also the array-form order.
#include <optional>
#include <string>

namespace orvane::config {

// `Service` supplies the type name used in reader messages and the default model.
template <class Service>
struct KeyedAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> api_key;
  std::optional<std::string> endpoint;  // replaces the service's built-in address
  std::string model;                    // blank means the service's default model

  bool operator==(const KeyedAsrConfig&) const = default;
};

}  // namespace orvane::config
