#include "core/uuid.h"

#include <array>
#include <cstdint>

#include "core/hex.h"
#include "core/random.h"

namespace orvane::core {

std::string uuid_v4_simple() {
  std::array<std::uint8_t, 16> bytes{};
  fill_random(bytes);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return to_hex(bytes);
}

std::string uuid_v4() {
  std::string id = uuid_v4_simple();
  for (std::size_t pos : {20, 16, 12, 8}) id.insert(pos, 1, '-');
  return id;
}

}  // namespace orvane::core
