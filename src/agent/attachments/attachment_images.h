#pragma once
// An image attachment the model asks to look at: the registered file checked
// again and read (at most 10 MiB), its content checked against its type and
// its size judged from the header before anything decodes it, then decoded.
// Blocking: call on the blocking pool.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "agent/files/safe_file.h"
#include "core/result.h"

namespace orvane::agent {

// The registered attachment the image is checked against.
struct ImageInspectionRequest {
  std::string reference;
  std::filesystem::path path;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  std::optional<std::int64_t> modified_time;
  std::optional<FileId> file_id;
  std::filesystem::path config_dir;
};

struct InspectedImage {
  std::string bytes;
  std::string media_type;
  std::uint64_t size_bytes = 0;
};

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 8-bit RGBA, rows top to bottom, no padding
};

// The media type of a PNG, JPEG, GIF or WebP image whose content is of
// `expected_media_type` and whose pixels are within the inspection limit.
Result<std::string> validate_attachment_image(std::string_view bytes, std::string_view expected_media_type);

Result<InspectedImage> revalidate_attachment_image(const ImageInspectionRequest& request);

std::string image_read_error_message(const std::error_code& error);

Result<RgbaImage> decode_attachment_image(std::string_view bytes);

}  // namespace orvane::agent
