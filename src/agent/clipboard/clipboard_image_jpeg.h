#pragma once
// The clipboard's image as the model receives it: alpha dropped (not
// blended), JPEG at quality 85, standard padded base64. Blocking: run it on
// the blocking pool.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::agent {

// `rgba` holds width x height x 4 bytes; anything else is refused. Errors
// read "Failed to encode clipboard image as JPEG: {}".
Result<std::string> encode_clipboard_image_jpeg(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height);

}  // namespace orvane::agent
