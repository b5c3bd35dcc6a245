#pragma once
// Cryptographically secure randomness from the system's generator. A broken
// generator stops the process: nothing may go on with predictable ids or keys.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane::core {

void fill_random(std::span<std::uint8_t> out);
std::vector<std::uint8_t> random_bytes(std::size_t count);

// `count` characters drawn uniformly from A-Z, a-z and 0-9.
std::string random_alphanumeric(std::size_t count);

}  // namespace orvane::core
