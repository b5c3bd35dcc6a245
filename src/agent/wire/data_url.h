#pragma once
// An image part's URL as inline base64 data, the form Anthropic and Gemini
// bodies carry images in. Network URLs are never fetched.
#include <optional>
#include <string_view>

#include "ai/wire/body_frame.h"

namespace orvane::agent {

using ai::wire::InlineImage;

// None for a URL without ";base64,".
std::optional<InlineImage> inline_image_of_url(std::string_view url);

}  // namespace orvane::agent
