// A note's attachment link resolved to a checked file, inspected and
// previewed: the legacy folder, links and folders that lead elsewhere, and
// the size limits checked from the picture header before anything is read.
#include <gtest/gtest.h>

#include "core/base64.h"
#include "memory/assets/attachment_resolution.h"
#include "memory/assets/image_header.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;

// Each cast keeps the low byte, so 8001 (0x1F41) gives 00 00 1F 41.
std::string big_endian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string little_endian16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Low half first, each half low byte first: 40 becomes 28 00 00 00.
std::string little_endian32(std::uint32_t v) { return little_endian16(v) + little_endian16(v >> 16); }

// Headers only: enough for the dimensions, not a decodable picture.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The lengths are given because the literals contain NULs. The chunk length 0x0d is 13: four
  // bytes of width, four of height and the five at the end.
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + big_endian32(width) + big_endian32(height) +
         std::string("\x08\x02\0\0\0", 5);
}
std::string gif_header(std::uint32_t width, std::uint32_t height) {
  return "GIF89a" + little_endian16(width) + little_endian16(height) + std::string(3, '\0');
}
std::string bmp_header(std::uint32_t width, std::int32_t height) {
  // Fourteen bytes of file header, then the 40-byte picture header, which begins with its own
  // size. The height is signed; a negative one means that the rows run from top to bottom.
  return "BM" + std::string(12, '\0') + little_endian32(40) + little_endian32(width) +
         little_endian32(static_cast<std::uint32_t>(height)) + std::string(28, '\0');
}
// Start of image, an APP0 segment to skip, then a baseline frame header.
std::string jpeg_header(std::uint32_t width, std::uint32_t height) {
  // The segment length 0x0010 counts its own two bytes and the 14 after them: "JFIF" with its NUL,
  // then nine zeros. A reader has to skip by this length to reach the frame header.
  const std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\0", 9) + std::string(9, '\0');
  // In a JPEG frame header the height comes before the width.
  const std::string sof = std::string("\xFF\xC0\x00\x11\x08", 5) + static_cast<char>(height >> 8) +
                          static_cast<char>(height) + static_cast<char>(width >> 8) + static_cast<char>(width) +
                          std::string(12, '\0');
  return std::string("\xFF\xD8", 2) + app0 + sof;
}

struct Attachments : MemoryFolder {
  fs::path assets() const { return knowledge() / "assets"; }
  fs::path legacy() const { return knowledge() / ".assets"; }
};

TEST_F(Attachments, LegacyLinksLookInTheLegacyFolderFirst) {
  put(legacy() / "x.png", png_header(2, 2));
  // Nothing is in the managed folder yet, so the file can only come from the legacy one and the
  // result keeps the legacy link.
  auto inspected = inspect_knowledge_attachment(config(), "./.assets/x.png");
  ASSERT_TRUE(inspected) << inspected.error();
  EXPECT_EQ(inspected->path, fs::canonical(legacy() / "x.png"));
  EXPECT_EQ(inspected->asset.relative_path, "./.assets/x.png");
  EXPECT_EQ(inspected->asset.markdown, "![x.png](./.assets/x.png)");
  EXPECT_EQ(inspected->asset.mime_type, "image/png");
  EXPECT_EQ(inspected->asset.size_bytes, png_header(2, 2).size());

  // A current link never looks into the legacy folder.
  auto current = resolve_knowledge_attachment(config(), "assets/x.png");
  ASSERT_TRUE(current);
  // Absence isn't a failure here: the outer result succeeds and the inner value is empty.
  // inspect_knowledge_attachment() turns the same absence into an error.
  EXPECT_FALSE(*current);
  EXPECT_EQ(inspect_knowledge_attachment(config(), "assets/x.png").error(), "Knowledge attachment does not exist");

  // Moved to the managed folder: the legacy link still finds it, as a current file.
  fs::create_directories(assets());
  fs::rename(legacy() / "x.png", assets() / "x.png");
  // The legacy folder no longer has the file, so the lookup goes on to the managed folder, and the
  // link that comes back names the place where the file was found.
  inspected = inspect_knowledge_attachment(config(), "./.assets/x.png");
  ASSERT_TRUE(inspected) << inspected.error();
  EXPECT_EQ(inspected->asset.relative_path, "./assets/x.png");
  EXPECT_EQ(inspected->asset.markdown, "[x.png](./assets/x.png)");
}

TEST_F(Attachments, LinksFoldersAndEmptyFilesAreRefused) {
  fs::create_directories(assets() / "folder");
  put(assets() / "inside.png", png_header(1, 1));
  // The target is a good picture in the same folder, so it is refused for being a link and not for
  // where it leads.
  fs::create_symlink(assets() / "inside.png", assets() / "link.png");
  put(assets() / "empty.txt", "");
  // In the last case %2F decodes to a slash, so the name is checked after decoding and refused
  // before any file is looked for.
  const struct {
    std::string_view link;
    std::string_view error;
  } cases[] = {
      {"assets/folder", "Knowledge attachment is not a regular file"},
      {"assets/link.png", "Knowledge attachment is not a regular file"},
      {"assets/empty.txt", "Knowledge attachment has an unsupported size"},
      {"assets/a%2Fb", "Attachment path contains an unsafe filename"},
  };
  for (const auto& c : cases) {
    auto inspected = inspect_knowledge_attachment(config(), c.link);
    ASSERT_FALSE(inspected) << c.link;
    EXPECT_EQ(inspected.error(), c.error) << c.link;
  }
  // Existence is resolution alone: an empty file exists.
  auto empty = resolve_knowledge_attachment(config(), "assets/empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(*empty);
}

TEST_F(Attachments, AssetsFolderThatIsALinkIsRefusedAndAMissingOneHoldsNothing) {
  // The assets folder doesn't exist yet, which counts as holding nothing and not as an error.
  auto missing = resolve_knowledge_attachment(config(), "assets/x.png");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  // The file does exist behind the link, so following it would succeed; the error shows that the
  // folder itself is checked first.
  put(base.path() / "elsewhere" / "x.png", png_header(1, 1));
  fs::create_directories(knowledge());
  fs::create_directory_symlink(base.path() / "elsewhere", assets());
  auto linked = resolve_knowledge_attachment(config(), "assets/x.png");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), "Knowledge attachment directory is not a real directory");
}

TEST_F(Attachments, PreviewIsTheWholeFileAsADataUrlWithinItsLimits) {
  const std::string gif = gif_header(3, 2);
  put(assets() / "a b.gif", gif);
  // The link is percent-encoded while the file on disk has a real space in its name.
  auto preview = knowledge_asset_preview_data_url(config(), "assets/a%20b.gif");
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->data_url, "data:image/gif;base64," + core::base64_encode(gif));
  EXPECT_EQ(preview->size_bytes, gif.size());

  // Exactly 10 MiB is previewed, one byte more is not.
  std::string at_limit = png_header(10, 10);
  // Padding with zeros leaves the header readable and the picture small, so the byte count alone
  // decides.
  at_limit.resize(kMaxPreviewBytes, '\0');
  put(assets() / "limit.png", at_limit);
  EXPECT_TRUE(knowledge_asset_preview_data_url(config(), "assets/limit.png"));
  at_limit.push_back('\0');
  put(assets() / "over.png", at_limit);
  EXPECT_EQ(knowledge_asset_preview_data_url(config(), "assets/over.png").error(),
            "Image preview exceeds the 10485760 byte limit");

  // 8000 by 5000 passes and one more column doesn't. The bitmaps with negative heights show that
  // the size of the number counts and not its sign. The SVG is an image but still refused, with an
  // error of its own, and cut.jpg ends in the middle of a segment length.
  const struct {
    std::string name;
    std::string bytes;
    std::string_view error;  // empty: previewed
  } cases[] = {
      {"ok.png", png_header(8000, 5000), ""},
      {"big.png", png_header(8001, 5000), "Image preview dimensions exceed the safety limit"},
      {"big.jpg", jpeg_header(8001, 5000), "Image preview dimensions exceed the safety limit"},
      {"ok.jpg", jpeg_header(640, 480), ""},
      {"big.gif", gif_header(65535, 65535), "Image preview dimensions exceed the safety limit"},
      {"ok.bmp", bmp_header(100, -100), ""},
      {"big.bmp", bmp_header(8001, -5000), "Image preview dimensions exceed the safety limit"},
      {"doc.pdf", "%PDF-1.7", "Only image attachments can be previewed as data URLs"},
      {"i.svg", "<svg/>", "This image type cannot be rendered inline"},
      {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00", 5),
       "Failed to read image preview dimensions: unexpected end of image header"},
  };
  for (const auto& c : cases) {
    // Most of these files are bare headers, so a preview that succeeds can't have decoded the
    // picture.
    put(assets() / c.name, c.bytes);
    auto result = knowledge_asset_preview_data_url(config(), "assets/" + c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
  // "BM" and nothing of a picture: typed as a bitmap, refused by its header.
  put(assets() / "bm.bin", "BM");
  auto bogus = knowledge_asset_preview_data_url(config(), "assets/bm.bin");
  ASSERT_FALSE(bogus);
  // Only the start of the message is fixed, since the rest depends on how the header reader fails.
  EXPECT_TRUE(bogus.error().starts_with("Failed to read image preview dimensions: ")) << bogus.error();
}

}  // namespace
}  // namespace orvane::memory
