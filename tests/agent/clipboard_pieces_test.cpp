// The clipboard tool's pure pieces: the send intent of a spoken command and
// the clipboard image as JPEG base64.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "agent/clipboard/clipboard_image_jpeg.h"
#include "agent/clipboard/clipboard_send_intent.h"
#include "core/base64.h"

namespace orvane::agent {
namespace {

// A send term is not enough: a refusal or a how-to question turns the answer to false. English
// terms match as whole words in either case, so Send counts and sending does not; "copy this" has
// no file or path to go with it, while "copy ~/Downloads/a.txt" does.
TEST(ClipboardSendIntent, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"   ", false},
      {"把这个文件发给同事", true},
      {"把报告发给他", true},
      {"不要发送文件", false},
      {"怎么发送文件", false},
      {"send the report to my colleague", true},
      {"Send the REPORT", true},
      {"sending the report", false},
      {"copy this", false},
      {"copy ~/Downloads/a.txt", true},
      {"发现文件夹里有图片", true},  // "发" alone is a send term
      {"don't send the file", false},
      {"do not copy the pdf", false},
      {"share the screenshot", true},
      {"attach files", true},
      {"how do i send a file", false},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(clipboard_send_intent(command), expected) << command;
}

struct DecodedJpeg {
  int width = 0, height = 0;
  std::vector<guchar> rgb;
};

DecodedJpeg decode(const std::string& base64) {
  const auto bytes = core::base64_decode(base64).value();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  DecodedJpeg out{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // Keeps only the first pixel, copied before the loader is released because the loader owns the
  // pixbuf.
  out.rgb.assign(pixels, pixels + 3);
  g_object_unref(loader);
  return out;
}

// Blending at zero alpha would lose the red: over black it would be 0, over white green and blue
// would be 255. The bounds of 240 and 16 leave room for JPEG loss.
TEST(ClipboardImageJpeg, AlphaIsDroppedNotBlended) {
  // A fully transparent red pixel stays red.
  const auto one = encode_clipboard_image_jpeg({255, 0, 0, 0}, 1, 1);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->size() % 4, 0u);
  EXPECT_TRUE(one->starts_with("/9j/"));  // FF D8 FF
  const auto bytes = core::base64_decode(*one).value();
  // Base64 pads with = just when the byte count is not a multiple of three.
  EXPECT_EQ(one->ends_with("="), bytes.size() % 3 != 0);
  const DecodedJpeg image = decode(*one);
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.height, 1);
  EXPECT_GT(image.rgb[0], 240);
  EXPECT_LT(image.rgb[1], 16);
  EXPECT_LT(image.rgb[2], 16);
}

// One pixel needs four bytes and gets three. For 0x0 the empty buffer has the matching size, yet
// that is refused too.
TEST(ClipboardImageJpeg, BufferNotMatchingTheSizeIsRefused) {
  EXPECT_EQ(encode_clipboard_image_jpeg({1, 2, 3}, 1, 1).error(),
            "Failed to encode clipboard image as JPEG: the pixel buffer does not match 1x1");
  EXPECT_FALSE(encode_clipboard_image_jpeg({}, 0, 0));
}

}  // namespace
}  // namespace orvane::agent
