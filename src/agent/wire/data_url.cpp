/*
 * Splits a base64 data URL into its media type and its data.
 */
#include "agent/wire/data_url.h"

namespace orvane::agent {

std::optional<InlineImage> inline_image_of_url(std::string_view url) {
  constexpr std::string_view kBase64Mark = ";base64,";
  const std::size_t mark = url.find(kBase64Mark);
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view head = url.substr(0, mark);
  // "data:image/png;base64,AAAA" gives "image/png" and "AAAA". A head that does not start with
  // "data:" is taken as image/jpeg.
  return InlineImage{head.starts_with("data:") ? std::string(head.substr(5)) : std::string("image/jpeg"),
                     url.substr(mark + kBase64Mark.size())};
}

}  // namespace orvane::agent
