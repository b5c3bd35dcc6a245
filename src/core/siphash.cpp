/*
 * Gathers input into eight-byte blocks and mixes each into four state words once it is full. The
 * split of the input between writes does not affect the hash, and finish() works on copies, so
 * writing may go on afterwards.
 */
#include "core/siphash.h"

#include <bit>

namespace orvane::core {

namespace siphash {

// Holds references, so round() changes the hasher's own words in compress() but only local copies
// in finish().
struct State {
  std::uint64_t& v0;
  std::uint64_t& v1;
  std::uint64_t& v2;
  std::uint64_t& v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

}  // namespace siphash

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t block) {
  v3_ ^= block;
  siphash::State{v0_, v1_, v2_, v3_}.round();
  v0_ ^= block;
}

void SipHasher13::write_byte(std::uint8_t byte) {
  tail_[tail_size_++] = byte;
  ++length_;
  if (tail_size_ == 8) {
    std::uint64_t block = 0;
    // The first byte lands lowest: 01 02 followed by six zeros gives 0x0201.
    for (std::size_t i = 0; i < 8; ++i) block |= std::uint64_t{tail_[i]} << (8 * i);
    compress(block);
    tail_size_ = 0;
  }
}

void SipHasher13::write(std::string_view bytes) {
  for (const char c : bytes) write_byte(static_cast<std::uint8_t>(c));
}

void SipHasher13::write_u64_le(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) write_byte(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t SipHasher13::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // The top byte holds the length modulo 256. At most seven bytes are left over, so they never
  // reach it, and "a" differs from "a" plus a zero byte.
  std::uint64_t block = (length_ & 0xff) << 56;
  for (std::size_t i = 0; i < tail_size_; ++i) block |= std::uint64_t{tail_[i]} << (8 * i);
  siphash::State state{v0, v1, v2, v3};
  v3 ^= block;
  state.round();
  v0 ^= block;
  v2 ^= 0xff;
  state.round();
  state.round();
  state.round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace orvane::core
