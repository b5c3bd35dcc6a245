#pragma once
// The display name of an uploaded attachment: generic clipboard names become
// a timestamped picture name, every name is made safe to store in the assets
// folder. Pure functions.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::memory {

// Blank, "image", "image.png", "clipboard", "clipboard.png" or "pasted-image.png" (ASCII case ignored).
bool is_generic_paste_name(std::string_view file_name);
// "gif", "bmp", "jpg" or "webp" for those picture types (parameters ignored), otherwise "png".
std::string paste_image_extension(const std::optional<std::string>& media_type);
// "image-YYYYMMDD-HHMMSS-mmm.<ext>" in UTC.
std::string paste_image_file_name(std::chrono::system_clock::time_point now,
                                  const std::optional<std::string>& media_type);
// No separators, controls, reserved device names or percent escapes; at most 180 bytes; never empty.
std::string sanitize_upload_file_name(std::string_view file_name);
// The longest prefix of at most `max_bytes` bytes that ends between two characters.
std::string truncate_to_char_boundary(std::string_view text, std::size_t max_bytes);

}  // namespace orvane::memory
