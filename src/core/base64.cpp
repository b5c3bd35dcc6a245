/*
 * Converts between bytes and padded Base64 text. Encoding sizes the whole result first and lets
 * OpenSSL fill it chunk by chunk. Decoding checks the length, sets the padding aside, then looks
 * up each symbol in a table built at compile time and shifts its six bits through a small
 * accumulator. It stops at the first error, so a caller gets all the bytes or none.
 */
#include "core/base64.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace orvane::core {

namespace {

constexpr std::uint8_t kNoSymbol = 0xFF;

constexpr std::array<std::uint8_t, 256> kSymbolValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNoSymbol);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // Four symbols for each started group of three bytes: 5 bytes give (5 + 2) / 3 = 2 groups, so 8
  // symbols.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  // EVP_EncodeBlock takes an int length; encode in chunks that are multiples of 3.
  constexpr std::size_t kChunk = 3 * (1 << 20);
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < bytes.size(); pos += kChunk) {
    const std::size_t length = std::min(kChunk, bytes.size() - pos);
    // EVP_EncodeBlock also writes a zero byte after its symbols, which it does not count. The next
    // chunk overwrites it, and the last one lands on the string's own terminator.
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        bytes.data() + pos, static_cast<int>(length)));
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 == 1) return fail(fmt::format("Invalid input length: {}", text.size()));
  if (text.size() % 4 != 0) return fail("Invalid padding");

  std::size_t padding = 0;
  // The length is a nonzero multiple of 4 here, so size() - 2 is in range. An '=' anywhere else
  // stays in the data and fails the lookup: "Q===" reports symbol 61 at offset 1.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_length = text.size() - padding;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    const std::uint8_t value = kSymbolValues[byte];
    if (value == kNoSymbol) return fail(fmt::format("Invalid symbol {}, offset {}.", byte, i));
    accumulator = (accumulator << 6) | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      // Keeps just the bits not yet written out. For "QUI=" (16, 20, 8), 16 << 6 | 20 = 1044 gives
      // byte 65 and leaves 4; 4 << 6 | 8 = 264 gives byte 66 and leaves 0.
      accumulator &= (1u << bits) - 1;
    }
  }
  // Bits left over after the last full byte must be zero, or two texts would
  // decode to the same bytes.
  if (accumulator != 0) {
    const std::size_t last = data_length - 1;
    return fail(fmt::format("Invalid last symbol {}, offset {}.", static_cast<std::uint8_t>(text[last]), last));
  }
  return out;
}

}  // namespace orvane::core
