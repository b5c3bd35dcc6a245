#pragma once
// Internal: the runs the text reader and writers skip or copy whole, found
// sixteen bytes at a time (SSE2, which every x86-64 processor has; elsewhere
// byte by byte within the block).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANE_JSON_SSE2 1
#endif

namespace orvane::json {

// Bit i of each mask stands for byte i of a 16-byte block.
struct BlockMasks {
  std::uint32_t stop = 0;   // a quote, a backslash or a control byte
  std::uint32_t high = 0;   // 0x80 or above
  std::uint32_t blank = 0;  // JSON whitespace
};

inline constexpr std::size_t block_size = 16;

inline bool is_stop_byte(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20; }
inline bool is_blank_byte(unsigned char byte) { return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t'; }

// Whether a word holds a quote, a backslash or a control byte (exactly: no
// byte is taken for another).
inline bool word_has_stop_byte(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  auto has_zero = [](std::uint64_t w) { return ((w - ones) & ~w & highs) != 0; };
  const bool control = ((word - 0x20 * ones) & ~word & highs) != 0;
  return control || has_zero(word ^ ('"' * ones)) || has_zero(word ^ ('\\' * ones));
}

inline BlockMasks scan_block(const char* p) {
#ifdef ORVANE_JSON_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  auto bits = [](__m128i flags) { return static_cast<std::uint32_t>(_mm_movemask_epi8(flags)); };
  return {bits(_mm_or_si128(_mm_or_si128(equal('"'), equal('\\')), control)), bits(bytes),
          bits(_mm_or_si128(_mm_or_si128(equal(' '), equal('\n')), _mm_or_si128(equal('\r'), equal('\t'))))};
#else
  BlockMasks masks;
  for (std::size_t i = 0; i < block_size; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    masks.stop |= static_cast<std::uint32_t>(is_stop_byte(byte)) << i;
    masks.high |= static_cast<std::uint32_t>(byte >= 0x80) << i;
    masks.blank |= static_cast<std::uint32_t>(is_blank_byte(byte)) << i;
  }
  return masks;
#endif
}

// The block at `p` when fewer than 16 bytes are left before `end` and the 16
// bytes before `end` may be read: the bytes from `end` on read as quotes
// (which stop a run and are not whitespace).
inline BlockMasks scan_last_block(const char* p, const char* end) {
  const auto rest = static_cast<unsigned>(end - p);
  BlockMasks masks = scan_block(end - block_size);
  const unsigned shift = block_size - rest;
  const std::uint32_t beyond = ~((1u << rest) - 1);
  masks.stop = (masks.stop >> shift) | beyond;
  masks.high >>= shift;
  masks.blank >>= shift;
  return masks;
}

// Length of the run at `p` free of quotes, backslashes and control bytes.
// `non_ascii` is set when the run holds a byte of 0x80 or above. Text shorter
// than a block goes byte by byte (padding it into a block costs more).
inline std::size_t plain_run_length(const char* p, const char* end, bool& non_ascii) {
  const char* start = p;
  if (end - p < static_cast<std::ptrdiff_t>(block_size)) {
    for (; p < end && !is_stop_byte(static_cast<unsigned char>(*p)); ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) non_ascii = true;
    }
    return static_cast<std::size_t>(p - start);
  }
  for (;; p += block_size) {
    const BlockMasks block =
        end - p >= static_cast<std::ptrdiff_t>(block_size) ? scan_block(p) : scan_last_block(p, end);
    const std::uint32_t before_stop = (block.stop & (0 - block.stop)) - 1;  // every byte when none stops
    if ((block.high & before_stop) != 0) non_ascii = true;
    if (block.stop != 0) {
      return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(std::countr_zero(block.stop));
    }
  }
}

// Copies the run of plain_run_length from `p` to `to` while scanning it, and
// returns its length. `to` has room for `end - p` bytes; bytes past the run
// may be written there too.
inline std::size_t copy_plain_run(const char* p, const char* end, char* to, bool& non_ascii) {
  const char* start = p;
  if (end - p < static_cast<std::ptrdiff_t>(block_size)) {
    if (const std::size_t n = static_cast<std::size_t>(end - p); n >= sizeof(std::uint64_t)) {
      // Two words that overlap cover it; a text with a stop byte goes byte by byte.
      std::uint64_t head;
      std::uint64_t tail;
      std::memcpy(&head, p, sizeof head);
      std::memcpy(&tail, end - sizeof tail, sizeof tail);
      if (!word_has_stop_byte(head) && !word_has_stop_byte(tail)) {
        if (((head | tail) & 0x8080808080808080) != 0) non_ascii = true;
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
        return n;
      }
    }
    for (; p < end; ++p, ++to) {
      const auto byte = static_cast<unsigned char>(*p);
      if (is_stop_byte(byte)) break;
      if (byte >= 0x80) non_ascii = true;
      *to = *p;
    }
    return static_cast<std::size_t>(p - start);
  }
  auto run_in = [&](const BlockMasks& block, std::size_t offset, std::size_t& length) {
    const std::uint32_t before_stop = (block.stop & (0 - block.stop)) - 1;
    if ((block.high & before_stop) != 0) non_ascii = true;
    if (block.stop == 0) return false;
    length = offset + static_cast<std::size_t>(std::countr_zero(block.stop));
    return true;
  };
  std::size_t length = 0;
  for (; end - p > static_cast<std::ptrdiff_t>(block_size); p += block_size, to += block_size) {
    std::memcpy(to, p, block_size);
    if (run_in(scan_block(p), static_cast<std::size_t>(p - start), length)) return length;
  }
  // The last one to sixteen bytes, as the block that ends with the text.
  const auto rest = static_cast<std::size_t>(end - p);
  std::memcpy(to + rest - block_size, end - block_size, block_size);
  if (run_in(scan_last_block(p, end), static_cast<std::size_t>(p - start), length)) return length;
  return static_cast<std::size_t>(end - start);
}

// Copies `n` bytes of a text, short ones (a key, most strings of a record)
// with a few moves of fixed size, without a library call.
inline void copy_short(char* to, const char* from, std::size_t n) {
  auto move = [&]<std::size_t size>(std::integral_constant<std::size_t, size>) {
    char head[size];
    char tail[size];
    std::memcpy(head, from, size);
    std::memcpy(tail, from + n - size, size);
    std::memcpy(to, head, size);
    std::memcpy(to + n - size, tail, size);
  };
  if (n >= 16) {
    if (n > 32) return static_cast<void>(std::memcpy(to, from, n));
    move(std::integral_constant<std::size_t, 16>{});
  } else if (n >= 8) {
    move(std::integral_constant<std::size_t, 8>{});
  } else if (n >= 4) {
    move(std::integral_constant<std::size_t, 4>{});
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Whether two short texts (keys) are the same, compared in place without a
// library call.
[[gnu::always_inline]] inline bool same_short_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  const std::size_t n = a.size();
  if (n < sizeof(std::uint64_t)) {
    if (n >= sizeof(std::uint32_t)) {
      // Two four-byte words that overlap cover it.
      auto half = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
      };
      return half(a.data()) == half(b.data()) &&
             half(a.data() + n - sizeof(std::uint32_t)) == half(b.data() + n - sizeof(std::uint32_t));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  // Whole words, the last one overlapping the one before.
  for (std::size_t i = 0; i + sizeof(std::uint64_t) < n; i += sizeof(std::uint64_t)) {
    if (word(a.data() + i) != word(b.data() + i)) return false;
  }
  return word(a.data() + n - sizeof(std::uint64_t)) == word(b.data() + n - sizeof(std::uint64_t));
}

// Pretty text's line break at `p` and the indentation after it, the spaces
// counted a word at a time: where the next token starts, or null when other
// whitespace follows or the words run out before `end`.
[[gnu::always_inline]] inline const char* after_indentation(const char* p, const char* end) {
  constexpr std::uint64_t spaces = 0x2020202020202020;
  for (const char* q = p + 1; end - q >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t));
       q += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, q, sizeof word);
    if (const std::uint64_t other = word ^ spaces; other != 0) {
      const char* after = q + std::countr_zero(other) / 8;
      return static_cast<unsigned char>(*after) > ' ' ? after : nullptr;
    }
  }
  return nullptr;
}

// Length of the whitespace run at `p`.
inline std::size_t whitespace_run_length(const char* p, const char* end) {
  const char* start = p;
  if (end - p < static_cast<std::ptrdiff_t>(block_size)) {
    while (p < end && is_blank_byte(static_cast<unsigned char>(*p))) ++p;
    return static_cast<std::size_t>(p - start);
  }
  for (;; p += block_size) {
    const BlockMasks block =
        end - p >= static_cast<std::ptrdiff_t>(block_size) ? scan_block(p) : scan_last_block(p, end);
    const auto first_other = static_cast<std::size_t>(std::countr_zero(~block.blank));
    if (first_other < block_size) return static_cast<std::size_t>(p - start) + first_other;
  }
}

}  // namespace orvane::json
