#pragma once
// SipHash-1-3 with both keys 0, the fingerprint of device sets and device
// identifiers. Values are compared within one run only and never stored.
#include <cstdint>
#include <string_view>

namespace orvane::audio {

class SipHasher13 {
 public:
  void write(std::string_view bytes);
  // Each text followed by one byte 0xFF.
  void write_str(std::string_view text);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t word);

  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0;   // bytes not yet compressed, little-endian
  std::size_t tail_length_ = 0;
  std::uint64_t total_length_ = 0;
};

}  // namespace orvane::audio
