#pragma once
// An image part's URL as inline base64 data, the form Anthropic and Gemini
// bodies carry images in. Network URLs are never fetched.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::agent {

struct InlineImage {
  std::string media_type;  // the text between "data:" and ";base64,"; "image/jpeg" without a "data:" head
  std::string_view data;   // the base64 text after the first ";base64,", a view into the URL
};

// None for a URL without ";base64,".
std::optional<InlineImage> inline_image_of_url(std::string_view url);

}  // namespace orvane::agent
