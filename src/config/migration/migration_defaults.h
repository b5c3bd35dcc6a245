#pragma once
// What migration fills in from a fresh configuration.
#include <optional>

namespace orvane::config {

template <class T>
void default_if_absent(std::optional<T>& value, const std::optional<T>& fallback) {
  if (!value) value = fallback;
}

}  // namespace orvane::config
