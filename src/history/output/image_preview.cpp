/*
 * Recognises an image by its leading bytes, reads its dimensions cheaply, decodes it and makes PNG
 * thumbnails. PNG sizes are read straight from the header and WebP goes through libwebp; the other
 * formats go through a GdkPixbuf loader. Both decoding paths end in a GdkPixbuf held by
 * DecodedImage, so scaling and encoding need not know the source format.
 */
#include "history/output/image_preview.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/decode.h>

#include <cstring>
#include <vector>

namespace orvane::history {

namespace {

bool starts_with(std::string_view bytes, std::string_view signature) { return bytes.starts_with(signature); }

// Feeds the bytes to a GdkPixbuf loader in pieces until the header has given
// the size, so that large images are not decoded just to learn it.
Result<ImageSize> loader_size(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ImageSize size;
  bool known = false;
  struct Seen {
    ImageSize* size;
    bool* known;
  } seen{&size, &known};
  // The handler writes through `seen` into this function's locals, which is sound because the
  // loader is released before they go out of scope.
  g_signal_connect(loader, "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader*, int width, int height, gpointer data) {
                     auto* s = static_cast<Seen*>(data);
                     s->size->width = static_cast<std::uint64_t>(width);
                     s->size->height = static_cast<std::uint64_t>(height);
                     *s->known = true;
                   }),
                   &seen);
  constexpr std::size_t kPiece = 4096;
  bool failed = false;
  // The handler sets `known` during a write, which ends the loop. A 10,000-byte image whose size
  // never turns up is fed as 4096, 4096 and 1808 bytes.
  for (std::size_t offset = 0; offset < bytes.size() && !known && !failed; offset += kPiece) {
    const std::size_t length = std::min(kPiece, bytes.size() - offset);
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + offset), length, &error)) {
      failed = true;
      g_clear_error(&error);
    }
  }
  GError* error = nullptr;
  // A loader must be closed before its last reference goes. Closing after a partial feed normally
  // reports an incomplete image, so the error is dropped and `known` alone decides the result.
  gdk_pixbuf_loader_close(loader, &error);
  g_clear_error(&error);
  g_object_unref(loader);
  if (!known) return fail("image size unavailable");
  return size;
}

}  // namespace

// The destructor body releases the pixbuf before the `pixels` member is destroyed, so the pixbuf
// never outlives the memory it points into.
struct DecodedImage::Pixbuf {
  GdkPixbuf* pixbuf = nullptr;
  std::vector<std::uint8_t> pixels;  // owns WebP pixels the pixbuf points into
  ~Pixbuf() {
    if (pixbuf) g_object_unref(pixbuf);
  }
};

// The signatures contain no zero byte, so each literal converts to a view of its full length.
std::optional<ImageFormat> detect_image_format(std::string_view bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (starts_with(bytes, "\xff\xd8\xff")) return ImageFormat::jpeg;
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return ImageFormat::gif;
  // RIFF is a container shared with other formats, so the type at bytes 8 to 11 is checked too;
  // bytes 4 to 7 hold a length.
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return ImageFormat::webp;
  if (starts_with(bytes, "BM")) return ImageFormat::bmp;
  return std::nullopt;
}

std::string_view image_media_type(ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return "image/png";
    case ImageFormat::jpeg:
      return "image/jpeg";
    case ImageFormat::gif:
      return "image/gif";
    case ImageFormat::webp:
      return "image/webp";
    case ImageFormat::bmp:
      return "image/bmp";
  }
  // Reached only for a value outside the enumeration.
  return {};
}

Result<ImageSize> read_image_size(std::string_view bytes, ImageFormat format) {
  if (format == ImageFormat::png) {
    // The header chunk follows the signature: length, "IHDR", width, height.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return fail("invalid PNG header");
    // Joins four bytes, highest first: 00 00 04 B0 gives 1200. The cast to unsigned char keeps
    // bytes from 0x80 up from being sign-extended.
    auto big_endian = [&](std::size_t at) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
      return value;
    };
    return ImageSize{big_endian(16), big_endian(20)};
  }
  if (format == ImageFormat::webp) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height))
      return fail("invalid WebP header");
    return ImageSize{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
  }
  return loader_size(bytes);
}

// The constructors and destructor are defined here because Pixbuf is complete only in this file,
// and unique_ptr needs the complete type to delete it.
DecodedImage::DecodedImage(std::unique_ptr<Pixbuf> pixbuf) : pixbuf_(std::move(pixbuf)) {}
DecodedImage::DecodedImage(DecodedImage&&) noexcept = default;
DecodedImage::~DecodedImage() = default;

Result<DecodedImage> DecodedImage::decode(std::string_view bytes, ImageFormat format) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (format == ImageFormat::webp) {
    int width = 0;
    int height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    if (!rgba) return fail("WebP decoding failed");
    auto holder = std::make_unique<Pixbuf>();
    // Four bytes per pixel, so 100 x 50 takes 20,000 bytes. The cast makes the multiplication run
    // in size_t rather than int.
    holder->pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    WebPFree(rgba);
    // The pixbuf borrows the pixels without copying them and gets no destroy callback; `holder`
    // keeps them alive. The row stride is width * 4, with no padding.
    holder->pixbuf = gdk_pixbuf_new_from_data(holder->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                              width * 4, nullptr, nullptr);
    return DecodedImage(std::move(holder));
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_loader_write(loader, data, bytes.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
  g_clear_error(&error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf it returns, so a reference of our own is taken before the loader is
  // released.
  if (pixbuf) g_object_ref(pixbuf);
  if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (!pixbuf) return fail("decoding failed");
  auto holder = std::make_unique<Pixbuf>();
  holder->pixbuf = pixbuf;
  return DecodedImage(std::move(holder));
}

int DecodedImage::width() const { return gdk_pixbuf_get_width(pixbuf_->pixbuf); }
int DecodedImage::height() const { return gdk_pixbuf_get_height(pixbuf_->pixbuf); }

// Scales to exactly the given size; keeping the aspect ratio is up to the caller.
Result<std::string> DecodedImage::scaled_png(int width, int height) const {
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf_->pixbuf, width, height, GDK_INTERP_BILINEAR);
  if (!scaled) return fail("scaling failed");
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(scaled, &buffer, &size, "png", &error, nullptr);
  g_object_unref(scaled);
  g_clear_error(&error);
  if (!saved) return fail("PNG encoding failed");
  // The encoder allocated the buffer with GLib, so it is copied into a string and then freed with
  // g_free.
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

}  // namespace orvane::history
