#pragma once
// Internal: finding the end of a run of string bytes that need no escaping,
// eight bytes at a time.
#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane::json {

// Length of the run at `p` free of quotes, backslashes and control bytes.
// `non_ascii` is set when the run holds a byte of 0x80 or above (it may also
// be set by bytes of the eight after the run).
inline std::size_t plain_run_length(const char* p, const char* end, bool& non_ascii) {
  static_assert(std::endian::native == std::endian::little, "the first byte is a word's lowest");
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  auto has_below = [](std::uint64_t word, std::uint64_t below) { return (word - ones * below) & ~word & highs; };
  auto specials = [&](std::uint64_t word) {
    return has_below(word ^ (ones * '"'), 1) | has_below(word ^ (ones * '\\'), 1) | has_below(word, 0x20);
  };
  // Borrows only flag bytes above a special one, so the lowest flag is exact.
  auto first_flagged = [](std::uint64_t flags) { return static_cast<std::size_t>(std::countr_zero(flags) / 8); };
  const char* start = p;
  std::uint64_t seen = 0;
  std::uint64_t special = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    seen |= word;
    special = specials(word);
    if (special != 0) break;
  }
  if (special == 0 && end - start < 8) {
    // Text shorter than a word.
    for (; p < end; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte == '"' || byte == '\\' || byte < 0x20) break;
      if (byte >= 0x80) non_ascii = true;
    }
    return static_cast<std::size_t>(p - start);
  }
  if (special == 0) {
    // The last bytes: the text's last word shifted down so that they come
    // first, then quotes, which end the run at the end of the text.
    const auto rest = static_cast<unsigned>(end - p);
    std::uint64_t word = ones * '"';
    if (rest > 0) {
      std::uint64_t last;
      std::memcpy(&last, end - 8, 8);
      word = (last >> (8 * (8 - rest))) | (word << (8 * rest));
    }
    seen |= word;
    special = specials(word);
  }
  if ((seen & highs) != 0) non_ascii = true;
  return static_cast<std::size_t>(p - start) + first_flagged(special);
}

}  // namespace orvane::json
