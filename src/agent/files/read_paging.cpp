#include "agent/files/read_paging.h"

#include <cstddef>

namespace orvane::agent {
namespace read_paging {

constexpr std::size_t kLongLineBytes = 2000;

}  // namespace read_paging

std::vector<std::string_view> strip_long_binary_lines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.size() > read_paging::kLongLineBytes && piece.find(' ') == std::string_view::npos) piece = kLongBinaryLineMarker;
    pieces.push_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace orvane::agent
