#include "screenshot/jpeg_encoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>

#include <jpeglib.h>

#include "log/log.h"
#include "screenshot/lanczos_resize.h"
#include "screenshot/log_target.h"

namespace orvane::screenshot {

namespace jpeg_encoding {
namespace {

constexpr std::uint8_t kBackground[3] = {249, 250, 251};

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_jpeg_error(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->jump, 1);
}

// No C++ object with a destructor lives between setjmp and a longjmp here.
bool encode_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality, unsigned char** out,
                unsigned long* size, JpegFailure& failure) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_jpeg_error;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = const_cast<JSAMPROW>(rgb + info.next_scanline * row);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace
}  // namespace jpeg_encoding

std::uint32_t scaled_height(std::uint32_t width, std::uint32_t height, const ScreenshotConfig& config) {
  if (config.target_height != 0) return config.target_height;
  const double exact = static_cast<double>(height) * config.max_width / width;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::min(std::round(exact), 4294967295.0)));
}

std::string flatten_onto_background(const RgbaImage& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  std::string rgb(count * 3, '\0');
  const std::uint8_t* in = image.pixels.data();
  auto* out = reinterpret_cast<std::uint8_t*>(rgb.data());
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
    const unsigned alpha = in[3];
    if (alpha == 255) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      out[c] = static_cast<std::uint8_t>((in[c] * alpha + jpeg_encoding::kBackground[c] * (255 - alpha) + 127) / 255);
    }
  }
  return rgb;
}

Result<std::string> scale_and_encode_jpeg(RgbaImage image, const ScreenshotConfig& config) {
  using namespace jpeg_encoding;
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return fail("Failed to create source image: the bitmap is empty or its size does not match");
  }
  if (config.max_width != 0 && image.width > config.max_width) {
    const std::uint32_t height = scaled_height(image.width, image.height, config);
    log::debug(kLogTarget, "Scaling image: {}x{} -> {}x{} (SIMD accelerated)", image.width, image.height,
               config.max_width, height);
    image = resize_lanczos3(image, config.max_width, height);
  } else {
    log::debug(kLogTarget, "Image size: {}x{} (no scaling needed)", image.width, image.height);
  }
  const std::string rgb = flatten_onto_background(image);
  unsigned long size = rgb.size() / 4;
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
  if (!buffer) return fail("Failed to encode image as JPEG: out of memory");
  // A JPEG larger than the guess moves to a buffer of libjpeg's own; both are freed here.
  unsigned char* const presized = buffer;
  JpegFailure failure{};
  const bool encoded = encode_rgb(reinterpret_cast<const std::uint8_t*>(rgb.data()), image.width, image.height,
                                  config.quality, &buffer, &size, failure);
  auto release = [&] {
    if (buffer != presized) std::free(buffer);
    std::free(presized);
  };
  if (!encoded) {
    release();
    return fail(std::string("Failed to encode image as JPEG: ") + failure.message);
  }
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  release();
  log::debug(kLogTarget, "JPEG size: {} KB", bytes.size() / 1024);
  return bytes;
}

}  // namespace orvane::screenshot
