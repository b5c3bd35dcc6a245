// The attachment vocabulary: link validation, link targets, names and media
// types judged by content.
#include <gtest/gtest.h>

#include "memory/assets/attachment_names.h"
#include "memory/assets/media_types.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;

// A link is checked first and percent-decoded after, so the result is the name as stored on disk:
// "assets/100%25.txt" gives "100%.txt", and "%E5%9B%BE" gives the three UTF-8 bytes of one
// character. A raw space is accepted as well as "%20".
TEST(AttachmentLink, ValidLinksDecodeToOneFileName) {
  const struct {
    std::string_view link;
    std::string_view name;
    // True when the link points into ".assets/" rather than "assets/". A leading "./" is optional
    // for both folders and does not affect the flag.
    bool legacy;
  } cases[] = {
      {"assets/a%20b.png", "a b.png", false},       {"./assets/photo%20one.png", "photo one.png", false},
      {".assets/x.png", "x.png", true},             {"./.assets/x.png", "x.png", true},
      {"assets/a b.png", "a b.png", false},         {"assets/%E5%9B%BE.png", "\xE5\x9B\xBE.png", false},
      {"assets/100%25.txt", "100%.txt", false},
  };
  for (const auto& c : cases) {
    auto validated = validate_attachment_link(c.link);
    // The lines below dereference the result, so a refused link has to end the test here.
    ASSERT_TRUE(validated) << c.link << ": " << validated.error();
    EXPECT_EQ(validated->file_name, c.name) << c.link;
    EXPECT_EQ(validated->legacy, c.legacy) << c.link;
  }
}

// Each row pins which check answers for a link. The single-file check looks at the link before
// decoding: "assets/sub/x.png" fails it, while "assets/a%2Fb" passes as one segment and is refused
// as unsafe once the slash appears. "%C2%85" decodes to U+0085, so control characters above ASCII
// are refused too. "%252F" decodes to "%2F", which is still an escape, whereas "100%25.txt" in the
// test above decodes to a lone percent sign and is accepted.
TEST(AttachmentLink, RefusedLinksNameTheirFault) {
  const std::string_view local = "Attachment path must be a local relative assets path";
  const std::string_view prefix = "Attachment path must begin with assets/";
  const std::string_view one_file = "Attachment path must name exactly one file";
  const std::string_view unsafe = "Attachment path contains an unsafe filename";
  const std::string_view malformed = "Attachment path contains malformed percent encoding";
  const struct {
    std::string_view link;
    std::string_view error;
  } cases[] = {
      {"", local},
      {"/assets/x.png", local},
      {"\\assets\\x.png", local},
      {"assets/x.png?v=1", local},
      {"assets/x.png#top", local},
      {"assets/file:x", local},
      {"ASSETS/x.png", prefix},
      {"../assets/x.png", prefix},
      {"assets/", one_file},
      {"assets/sub/x.png", one_file},
      {"assets/%2E%2E", unsafe},
      {"assets/a%2Fb", unsafe},
      {"assets/a%5Cb", unsafe},
      {"assets/a%00b", unsafe},
      {"assets/a%C2%85b", unsafe},
      {"assets/%252F", "Attachment path contains a double-encoded sequence"},
      {"assets/50%", malformed},
      {"assets/%G1.png", malformed},
      {"assets/%4", malformed},
      {"assets/%FF.png", "Attachment path is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto validated = validate_attachment_link(c.link);
    ASSERT_FALSE(validated) << c.link;
    EXPECT_EQ(validated.error(), c.error) << c.link;
  }
}

// Parentheses and brackets have to be encoded because they delimit a Markdown link: "(" is byte
// 0x28 and becomes "%28", "[" is 0x5B and becomes "%5B". Multi-byte characters are encoded byte by
// byte, while "~", "-", "_" and "." stay as they are.
TEST(AttachmentLink, TargetsEncodeEveryByteOutsideTheUnreservedSet) {
  EXPECT_EQ(percent_encode_file_name("a b(1).png"), "a%20b%281%29.png");
  EXPECT_EQ(percent_encode_file_name("\xE5\x9B\xBE~-_.%"), "%E5%9B%BE~-_.%25");
  EXPECT_EQ(managed_attachment_link("a[1].png"), "./assets/a%5B1%5D.png");
  EXPECT_EQ(legacy_attachment_link("x y.png"), "./.assets/x%20y.png");
  // The label and the target are escaped differently: brackets in the label get a backslash, and
  // the target is inserted as given, already encoded. The last argument chooses the image form
  // with its leading "!".
  EXPECT_EQ(attachment_markdown("a[1].png", "./assets/a%5B1%5D.png", true), "![a\\[1\\].png](./assets/a%5B1%5D.png)");
  EXPECT_EQ(attachment_markdown("r.pdf", "./assets/r.pdf", false), "[r.pdf](./assets/r.pdf)");
  // Every encoded target validates back to the name it was made from.
  for (const std::string name : {"a b(1).png", "\xE5\x9B\xBE.png", "100%.txt", "x#y?.png"}) {
    // "x#y?.png" shows why the encoding matters: a raw "#" or "?" would be refused as not local,
    // but "%23" and "%3F" pass and decode back.
    auto validated = validate_attachment_link(managed_attachment_link(name));
    ASSERT_TRUE(validated) << name;
    EXPECT_EQ(validated->file_name, name);
  }
}

// The split is at the last dot, and a dot at the very start or end of the name yields no
// extension. Collision names build on the same idea: the number goes before the extension, as in
// "photo (2).png", or at the end of the whole name when there is none, as in ".env (2)".
TEST(AttachmentNames, ExtensionSplitAndCollisionNames) {
  EXPECT_EQ(split_file_extension("a.tar.gz"), (std::pair<std::string, std::optional<std::string>>{"a.tar", "gz"}));
  EXPECT_FALSE(split_file_extension(".env").second);
  EXPECT_FALSE(split_file_extension("note.").second);
  EXPECT_EQ(collision_file_name("photo.png", 2), "photo (2).png");
  EXPECT_EQ(collision_file_name("README", 3), "README (3)");
  EXPECT_EQ(collision_file_name("photo", 12), "photo (12)");
  EXPECT_EQ(collision_file_name(".env", 2), ".env (2)");
}

struct MediaTypes : MemoryFolder {
  // The bytes are written to a path without an extension, so an extension can reach the detection
  // only through the separate name argument.
  std::string detect(const std::string& name, std::string_view bytes) {
    const fs::path path = base.path() / "sample";
    put(path, std::string(bytes));
    auto type = detect_attachment_media_type(path, name);
    // A failure is recorded without stopping, since a fatal assertion cannot be used in a function
    // that returns a value. The caller then compares against an empty string and goes on with the
    // next row.
    EXPECT_TRUE(type) << type.error();
    return type.value_or("");
  }
};

// A signature outranks the name, so PNG bytes called "x.jpg" are still "image/png". Containers
// need the extension: zip bytes become a Word type for "docx" and "application/octet-stream" for
// "rar", while MP4 bytes fall back to "video/mp4". Content without a signature is accepted as text
// or SVG only if both the bytes and the extension agree.
TEST_F(MediaTypes, ContentDecidesAndTheExtensionRefinesContainersAndText) {
  // The length is spelled out because the bytes include NULs, at which a plain literal would be
  // cut: 8 signature bytes, 4 length bytes and "IHDR" make 16.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string zip("PK\x03\x04zipdata", 11);
  // The literal is split after "\x18" because the "f" of "ftyp" is a hex digit and would otherwise
  // be read as part of the escape.
  const std::string mp4("\0\0\0\x18" "ftypisom\0\0\0\0", 16);
  const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  // 511 ASCII bytes and a three-byte character: the 512-byte sample ends inside it.
  std::string cut_utf8(514, 'a');
  // Offsets 511 to 513 hold the character, so only its first byte falls inside the sample. The row
  // expects "application/octet-stream" for it, even under an "md" name.
  cut_utf8.replace(511, 3, "\xE5\x9B\xBE");
  std::string long_comment(610, '-');
  // The comment closes at offset 600 and "<svg" starts at 603, past the 512-byte sample, so the
  // name "i.svg" alone does not make it an SVG.
  long_comment.replace(0, 4, "<!--");
  long_comment.replace(600, 10, "--><svg/>>");
  using namespace std::string_view_literals;
  const struct {
    std::string name;
    // Views the strings declared above, which must outlive the table. Literals with embedded NULs
    // need the "sv" suffix, or "RIFF" would be all that is left of them.
    std::string_view bytes;
    std::string_view type;
  } cases[] = {
      {"x.jpg", png, "image/png"},
      {"x.png", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"x", "GIF89a..", "image/gif"},
      {"x", "RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"x", "RIFF\0\0\0\0WAVEfmt "sv, "audio/wav"},
      {"x", "RIFF\0\0\0\0AVI LIST"sv, "video/x-msvideo"},
      {"x", "BM", "image/bmp"},
      {"x", "%PDF-1.7", "application/pdf"},
      {"x", "OggS", "audio/ogg"},
      {"x", "ID3", "audio/mpeg"},
      {"x", "\xFF\xFB", "audio/mpeg"},
      {"report.docx", zip, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"x.zip", zip, "application/zip"},
      {"x.rar", zip, "application/octet-stream"},
      {"clip.MOV", mp4, "video/quicktime"},
      {"a.m4a", mp4, "audio/mp4"},
      {"a.bin", mp4, "video/mp4"},
      {"a.webm", "\x1A\x45\xDF\xA3", "video/webm"},
      {"a.mkv", "\x1A\x45\xDF\xA3", "application/octet-stream"},
      {"a.xls", ole, "application/vnd.ms-excel"},
      {"a.msg", ole, "application/octet-stream"},
      {"a.txt", "", "text/plain"},
      {"a.bin", "", "application/octet-stream"},
      {"n.md", "# plan\n", "text/plain"},
      {"n.md", "a\0b"sv, "application/octet-stream"},
      {"n.md", cut_utf8, "application/octet-stream"},
      {"i.svg", "<SVG xmlns=''>", "image/svg+xml"},
      {"i.svg", long_comment, "application/octet-stream"},
      {"i.png", "plain text", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.name, c.bytes), c.type) << c.name << " " << c.bytes.size();
}

// Kinds are matched with case, so "Image/png" is just a file, whereas the extension lookup ignores
// case and accepts "JPEG". Office types count as documents, but a plain zip does not.
TEST_F(MediaTypes, KindsByMediaTypeAndMissingFile) {
  EXPECT_EQ(asset_kind_for_media_type("image/svg+xml"), KnowledgeAssetKind::image);
  EXPECT_EQ(asset_kind_for_media_type("video/webm"), KnowledgeAssetKind::video);
  EXPECT_EQ(asset_kind_for_media_type("audio/wav"), KnowledgeAssetKind::audio);
  EXPECT_EQ(asset_kind_for_media_type("text/plain"), KnowledgeAssetKind::document);
  EXPECT_EQ(asset_kind_for_media_type("application/vnd.ms-powerpoint"), KnowledgeAssetKind::document);
  EXPECT_EQ(asset_kind_for_media_type("application/zip"), KnowledgeAssetKind::file);
  EXPECT_EQ(asset_kind_for_media_type("Image/png"), KnowledgeAssetKind::file);
  EXPECT_EQ(media_type_from_extension("A.JPEG"), "image/jpeg");
  EXPECT_EQ(media_type_from_extension("README"), "application/octet-stream");
  // A file that cannot be read is an error; the "png" in the name is not used as a fallback.
  auto missing = detect_attachment_media_type(base.path() / "absent", "absent.png");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Failed to inspect attachment: ")) << missing.error();
}

TEST_F(MediaTypes, ManagedFolderMustBeARealDirectory) {
  const fs::path folder = knowledge() / "assets";
  ASSERT_TRUE(ensure_managed_attachment_dir(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_TRUE(ensure_managed_attachment_dir(folder)) << "an existing folder is fine";
  fs::create_directories(base.path() / "elsewhere");
  // The empty folder has to go first so that the link can take its name.
  fs::remove(folder);
  // A directory test that follows links would accept this path, so the check has to look at the
  // link itself. Otherwise attachments would land outside the knowledge folder.
  fs::create_directory_symlink(base.path() / "elsewhere", folder);
  auto linked = ensure_managed_attachment_dir(folder);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), "Managed attachment path is not a real directory");
}

}  // namespace
}  // namespace orvane::memory
