/*
 * Converts between packed RGBA pixels and PNG bytes. Encoding wraps the caller's pixels without
 * copying them and has GdkPixbuf write the PNG into memory. Decoding checks the header by hand,
 * feeds the bytes to a loader, brings the picture to four channels and copies it out row by row.
 */
#include "platform_linux/clipboard_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

namespace orvane::platform::linux_desktop {

namespace clipboard_png {

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectDeleter>;

// Takes ownership of `error`: the message is copied before it is freed, and the caller must not
// use the pointer again.
std::string error_text(GError* error, const char* fallback) {
  std::string text = error != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return text;
}

// Bytes 00 00 01 00 give 256. The unsigned char casts stop a byte above 0x7F from being
// sign-extended; at + 3 must lie inside `bytes`.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) | static_cast<unsigned char>(bytes[at + 3]);
}

}  // namespace clipboard_png

Result<std::string> encode_clipboard_png(const ClipboardImage& image) {
  using namespace clipboard_png;
  // Four bytes a pixel, no row padding: 2 x 3 needs exactly 24. GdkPixbuf gets only a pointer and
  // could not notice a short buffer.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return fail("the image is empty or its size does not match its pixels");
  }
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(const_cast<guchar*>(image.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                                        static_cast<int>(image.width), static_cast<int>(image.height),
                                                        static_cast<int>(image.width) * 4, nullptr, nullptr));
  if (!pixbuf) return fail("the image cannot be wrapped for encoding");
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr)) {
    return fail("PNG encoding failed: " + error_text(error, "unknown error"));
  }
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

Result<ClipboardImage> decode_clipboard_png(std::string_view png) {
  using namespace clipboard_png;
  // Signature, then the IHDR chunk: length, type, width, height.
  if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR") {
    return fail("the clipboard's image/png is not a PNG");
  }
  // Eight signature bytes, four of length and four of type put the width at 16 and the height at
  // 20. In 64 bits the product of two 32-bit values cannot wrap and slip under the limit.
  const std::uint64_t width = big_endian(png, 16), height = big_endian(png, 20);
  if (width * height > kMaxClipboardImagePixels) {
    return fail("the clipboard image is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return fail("no PNG decoder");
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), &error);
  // A loader must be closed before its last reference goes, even after a failed write. That write
  // has already set `error`, which GLib must not be handed again, hence the null.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), read ? &error : nullptr);
  if (!read || !closed) return fail("PNG decoding failed: " + error_text(error, "incomplete image"));
  // Still owned by the loader, so it gets no GObjectPtr.
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (decoded == nullptr) return fail("PNG decoding failed: no image");
  GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return fail("PNG decoding failed: unsupported pixels");
  ClipboardImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.rgba.resize(row * image.height);
  // The pixbuf's rows may be padded to `stride`; the image's are packed.
  for (std::uint32_t y = 0; y < image.height; ++y) std::memcpy(image.rgba.data() + y * row, pixels + y * stride, row);
  return image;
}

}  // namespace orvane::platform::linux_desktop
