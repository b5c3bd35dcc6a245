#pragma once
// SipHash-1-3 (one compression round, three finalisation rounds) with a
// 128-bit key, fed piece by piece. A fast keyed hash for fingerprints that
// never leave the process; not for secrets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::core {

class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0);
  void write(std::string_view bytes);
  void write_byte(std::uint8_t byte);
  void write_u64_le(std::uint64_t value);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::array<std::uint8_t, 8> tail_{};
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace orvane::core
