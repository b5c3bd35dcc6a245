#pragma once
// Integer readings of a JSON value shared by the readers of services' replies.
#include <cstdint>
#include <limits>
#include <optional>

#include "json/value.h"

namespace orvane::json {

// The value when it is an integer that fits a signed 64-bit number (a
// fraction or a larger unsigned value is none).
inline std::optional<std::int64_t> as_int64(const Value& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace orvane::json
