// An image attachment the model asks to see: checked again against the
// selected file, judged by its header, read within its limits and decoded.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include "agent/attachments/attachment_images.h"
#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/note_attachments.h"
#include "attachment_fixture.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

// A 2 x 1 picture, red then half-transparent blue, as a PNG.
std::string two_pixel_png() {
  // One row of two four-byte pixels, so the eight bytes lie next to each other and no row padding
  // has to be skipped.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const guchar rgba[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  std::copy(rgba, rgba + 8, pixels);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// The signature and header chunk of a PNG of that size, and no pixel data:
// it can be judged by its header but never decoded.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // The 16 bytes are the signature (8), the chunk length 13 (4) and its type (4).
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t value : {width, height}) {
    // Most significant byte first, as PNG stores numbers: 5000 becomes 00 00 13 88.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((value >> shift) & 0xFF);
  }
  png += std::string("\x08\x06\0\0\0", 5);
  png += std::string(4, '\0');  // the chunk's CRC, which no header reader needs
  return png;
}

struct AttachmentImages : AttachmentFolders {
  // The request inspect_knowledge_asset makes for the one file `markdown` links.
  ImageInspectionRequest selected(const std::string& markdown) {
    const auto note = collect_markdown_attachments(config(), "memory/knowledge/n.md", knowledge() / "n.md", markdown);
    EXPECT_EQ(note.candidates.size(), 1u) << markdown;
    // at() throws on an empty list, so a link that selected nothing fails the test here instead of
    // reading past the end.
    const AttachmentCandidate& c = note.candidates.at(0);
    // Size, modification time and file identity are taken at selection, so that a later change of
    // the file can be noticed.
    return {c.reference, c.path, c.media_type, c.size_bytes, c.modified_time, c.file_id, config()};
  }
  // Folds success and failure into one string, the media type or the error, so that one table
  // column covers both.
  std::string outcome(const ImageInspectionRequest& request) {
    auto inspected = revalidate_attachment_image(request);
    return inspected ? inspected->media_type : inspected.error();
  }
};

TEST_F(AttachmentImages, TheSelectedFileIsCheckedAgainBeforeItIsRead) {
  const std::string png = two_pixel_png();
  put(documents() / "shot.png", png);
  put(documents() / "renamed.jpg", png);
  // 5000 x 9000 is 45,000,000 pixels, over the limit of 40,000,000; 5000 x 8000 just below is
  // exactly the limit and passes.
  put(documents() / "big.png", png_header_only(5000, 9000));
  put(documents() / "large.png", png_header_only(5000, 8000));
  put(documents() / "logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // Zeros after a complete PNG bring this file one byte over the limit, and limit.png exactly to
  // it, without changing the header.
  put(documents() / "huge.png", png + std::string(kMaxInspectedImageBytes + 1 - png.size(), '\0'));
  put(documents() / "limit.png", png + std::string(kMaxInspectedImageBytes - png.size(), '\0'));
  put(knowledge() / "assets" / "chart.png", png);

  const auto shot = selected("![s](~/Documents/shot.png)");
  auto inspected = revalidate_attachment_image(shot);
  ASSERT_TRUE(inspected) << inspected.error();
  EXPECT_EQ(inspected->bytes, png);
  EXPECT_EQ(inspected->size_bytes, png.size());
  EXPECT_EQ(outcome(selected("![c](./assets/chart.png)")), "image/png");

  const struct {
    std::string link;
    std::string outcome;
  } cases[] = {
      {"[r](~/Documents/renamed.jpg)", "Attachment image type changed during validation"},
      {"[b](~/Documents/big.png)",
       "Image dimensions exceed the 40000000 pixel inspection limit. The attachment can still be sent as a file."},
      {"[l](~/Documents/large.png)", "image/png"},  // judged by the header alone: there are no pixels to decode
      {"[h](~/Documents/huge.png)", "Failed to safely open image: file too large: 10485761 bytes (max 10485760)"},
      {"[m](~/Documents/limit.png)", "image/png"},
      {"[v](~/Documents/logo.svg)", "Attachment is not a supported raster image"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(selected(c.link)), c.outcome) << c.link;

  // The path still names shot.png, which is unchanged so far, so the wrong type comes from the
  // request and not from the file.
  ImageInspectionRequest retyped = shot;
  retyped.reference = "assets/chart.png";
  retyped.media_type = "image/webp";
  EXPECT_EQ(outcome(retyped), "Attachment image type changed after it was selected");
  // One added byte makes the size differ from the one in the request; the header is still that of
  // a PNG.
  put(documents() / "shot.png", png + "x");
  EXPECT_EQ(outcome(shot), "Attachment image changed after it was selected");
  // The old file must go first, as a link cannot be created over an existing name. The link leads
  // to a real PNG and is refused all the same.
  fs::remove(documents() / "shot.png");
  fs::create_symlink(documents() / "renamed.jpg", documents() / "shot.png");
  EXPECT_EQ(outcome(shot), "Failed to safely open image: symlink not allowed");
}

TEST(AttachmentImageBytes, ContentDecidesTheFormat) {
  const std::string png = two_pixel_png();
  // The first 20 bytes hold the signature, the chunk head and the width but no height, so the type
  // is known and the dimensions are not. The BM row is recognised as an image but is not a format
  // that can be inspected.
  const struct {
    std::string bytes;
    std::string expected_media_type;
    std::string outcome;
  } cases[] = {
      {png, "image/png", "image/png"},
      {png, "image/gif", "Attachment image type changed during validation"},
      {"", "image/png", "Attachment is not a supported raster image"},
      {"plain text", "image/png", "Attachment is not a supported raster image"},
      {std::string("BM") + std::string(40, '\0'), "image/bmp",
       "This image type cannot be inspected; PNG, JPEG, GIF, and WebP are supported. The attachment can still be sent "
       "as a file."},
      {png.substr(0, 20), "image/png", "Failed to read raster image dimensions"},
  };
  for (const auto& c : cases) {
    auto validated = validate_attachment_image(c.bytes, c.expected_media_type);
    EXPECT_EQ(validated ? *validated : validated.error(), c.outcome) << c.expected_media_type;
  }
}

TEST(AttachmentImageBytes, DecodesToRgba) {
  auto decoded = decode_attachment_image(two_pixel_png());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->height, 1u);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));

  const std::uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::uint8_t* webp = nullptr;
  // The row stride is 8: two pixels of four bytes. Lossless encoding lets the decoded bytes be
  // compared exactly.
  const std::size_t size = WebPEncodeLosslessRGBA(rgba, 2, 1, 8, &webp);
  ASSERT_GT(size, 0u);
  decoded = decode_attachment_image(std::string(reinterpret_cast<char*>(webp), size));
  WebPFree(webp);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>(rgba, rgba + 8)));

  EXPECT_TRUE(decode_attachment_image(png_header_only(5000, 8000)).error().starts_with("Failed to decode image: "));
}

}  // namespace
}  // namespace orvane::agent
