#pragma once
// Image work of the output previews: format detection from the bytes'
// signature, dimensions read before decoding, a full decode, and a PNG
// thumbnail. GdkPixbuf decodes PNG, JPEG, GIF and BMP; libwebp decodes WebP.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::history {

enum class ImageFormat { png, jpeg, gif, webp, bmp };

std::optional<ImageFormat> detect_image_format(std::string_view bytes);
std::string_view image_media_type(ImageFormat format);

struct ImageSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// The dimensions from the image's header, without decoding its pixels.
Result<ImageSize> read_image_size(std::string_view bytes, ImageFormat format);

// A fully decoded image.
class DecodedImage {
 public:
  static Result<DecodedImage> decode(std::string_view bytes, ImageFormat format);
  DecodedImage(DecodedImage&&) noexcept;
  ~DecodedImage();

  int width() const;
  int height() const;
  // The image scaled to `width` x `height` and encoded as PNG.
  Result<std::string> scaled_png(int width, int height) const;

 private:
  struct Pixbuf;
  explicit DecodedImage(std::unique_ptr<Pixbuf> pixbuf);
  std::unique_ptr<Pixbuf> pixbuf_;
};

}  // namespace orvane::history
