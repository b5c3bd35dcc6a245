/*
 * Draws bytes from OpenSSL's generator; the vector and text helpers both go through fill_random,
 * so its abort on failure covers them too.
 */
#include "core/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace orvane::core {

void fill_random(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes its length as an int, so larger spans are filled in pieces.
    const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
      std::fputs("secure random generator failed\n", stderr);
      std::abort();
    }
    out = out.subspan(chunk);
  }
}

std::vector<std::uint8_t> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  fill_random(bytes);
  return bytes;
}

std::string random_alphanumeric(std::size_t count) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Bytes at or above the largest multiple of 62 are rejected so every
  // character is equally likely.
  static constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
  std::string out;
  out.reserve(count);
  std::uint8_t buffer[64];
  while (out.size() < count) {
    fill_random(buffer);
    for (std::uint8_t byte : buffer) {
      // The limit is 256 - 8 = 248, four full rounds of 62; bytes 248 to 255 would favour "A" to
      // "H". Rejected bytes can leave the text short, so the outer loop draws again.
      if (byte < kLimit && out.size() < count) out.push_back(kAlphabet[byte % kAlphabet.size()]);
    }
  }
  return out;
}

}  // namespace orvane::core
