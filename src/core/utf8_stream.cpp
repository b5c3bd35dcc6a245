#include "core/utf8_stream.h"

#include <cstdint>

#include "core/text.h"

namespace orvane::core {

namespace {

// Bytes of the sequence that a lead byte starts; 0 for a byte that cannot lead.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xc0) == 0x80; }

// Where an incomplete sequence at the end of `bytes` begins; size() when none.
std::size_t incomplete_tail(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<std::uint8_t>(bytes[size - back]);
    if (is_continuation(byte)) continue;
    const std::size_t needed = sequence_length(byte);
    return needed > back ? size - back : size;
  }
  return size;
}

std::string lossy_text(std::string_view bytes) {
  if (auto checked = checked_utf8(bytes)) return std::move(*checked);
  std::string text;
  for (char32_t c : decode_chars(bytes)) append_utf8(text, c);
  return text;
}

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view bytes) {
  pending_.append(bytes);
  const std::size_t complete = incomplete_tail(pending_);
  std::string text = lossy_text(std::string_view(pending_).substr(0, complete));
  pending_.erase(0, complete);
  return text;
}

std::string Utf8StreamDecoder::finish() {
  std::string text = lossy_text(pending_);
  pending_.clear();
  return text;
}

}  // namespace orvane::core
