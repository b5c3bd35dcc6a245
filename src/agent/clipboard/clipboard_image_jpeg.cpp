#include "agent/clipboard/clipboard_image_jpeg.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "core/base64.h"

namespace orvane::agent {

Result<std::string> encode_clipboard_image_jpeg(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height) {
  const std::string prefix = "Failed to encode clipboard image as JPEG: ";
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (width == 0 || height == 0 || rgba.size() != pixels * 4) {
    return fail(prefix + "the pixel buffer does not match " + std::to_string(width) + "x" + std::to_string(height));
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels * 3);
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  rgba = {};  // the RGB copy is all that is needed from here on
  const std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
      gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(width),
                               static_cast<int>(height), static_cast<int>(width) * 3, nullptr, nullptr),
      &g_object_unref);
  if (!pixbuf) return fail(prefix + "the pixels cannot be wrapped");
  gchar* jpeg = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &jpeg, &size, "jpeg", &error, "quality", "85", nullptr)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(prefix + message);
  }
  std::string base64 = core::base64_encode(std::string_view(jpeg, size));
  g_free(jpeg);
  return base64;
}

}  // namespace orvane::agent
