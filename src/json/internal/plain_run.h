#pragma once
// Internal: finding the end of a run of string bytes that need no escaping,
// eight bytes at a time.
#include <cstdint>
#include <cstring>

namespace orvane::json {

// Length of the run at `p` free of quotes, backslashes and control bytes.
// `non_ascii` is set when the run holds a byte of 0x80 or above (it may also
// be set by bytes of the eight after the run).
inline std::size_t plain_run_length(const char* p, const char* end, bool& non_ascii) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  auto has_below = [](std::uint64_t word, std::uint64_t below) { return (word - ones * below) & ~word & highs; };
  const char* start = p;
  std::uint64_t seen = 0;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    seen |= word;
    const std::uint64_t special =
        has_below(word ^ (ones * '"'), 1) | has_below(word ^ (ones * '\\'), 1) | has_below(word, 0x20);
    if (special != 0) break;
    p += 8;
  }
  if ((seen & highs) != 0) non_ascii = true;
  for (; p < end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte == '\\' || byte < 0x20) break;
    if (byte >= 0x80) non_ascii = true;
  }
  return static_cast<std::size_t>(p - start);
}

}  // namespace orvane::json
