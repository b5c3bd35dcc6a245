#pragma once
// Width and height of a PNG, JPEG, GIF, WebP or BMP picture read from its
// header alone, so that a picture's size can be judged before anything
// decodes it. Reads through one 8 KiB buffered stream; any thread.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/result.h"

namespace orvane::memory {

enum class ImageFormat : std::uint8_t { png, jpeg, gif, webp, bmp };

struct ImageDimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Recognises the format from the first bytes; nothing for any other content.
// An error is the system's text of a failed read. Leaves the stream at its start.
Result<std::optional<ImageFormat>> detect_image_format(std::FILE* stream);

// The dimensions from the header of a picture of that format; an error text
// for a truncated or damaged header. Reads only as far as the header.
Result<ImageDimensions> read_image_dimensions(std::FILE* stream, ImageFormat format);

}  // namespace orvane::memory
