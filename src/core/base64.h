#pragma once
// Base64 with the standard alphabet and padding (RFC 4648 section 4).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::core {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Strict: the length must be a multiple of 4, padding only at the end and the
// unused bits of the last symbol zero. Errors name the offending offset, e.g.
// "Invalid symbol 45, offset 3.".
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace orvane::core
