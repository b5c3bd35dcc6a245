/*
 * Derives a media type either from a file name through a table or from the first bytes of a file,
 * then maps it to a kind and fills the asset record. Detection reads one sample and tries
 * signatures in turn. The lower-cased extension is consulted where one signature covers several
 * formats, and for text and SVG, which have no signature. The table therefore serves both as a
 * lookup of its own and as a step of detection. No state is kept between calls.
 */
#include "memory/assets/media_types.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/system_error.h"
#include "core/text.h"
#include "memory/assets/attachment_names.h"

namespace orvane::memory {

namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

struct ExtensionType {
  std::string_view extension;
  std::string_view media_type;
};

// Compared exactly from the top, so keys must be lower case and without the dot. A new row needs
// the size raised too; a size above the number of rows would leave entries with an empty
// extension, which a name without an extension would match.
constexpr std::array<ExtensionType, 26> kExtensionTypes{{
    {"md", "text/plain"},
    {"txt", "text/plain"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mov", "video/quicktime"},
    {"avi", "video/x-msvideo"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"m4a", "audio/mp4"},
    {"ogg", "audio/ogg"},
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"xls", "application/vnd.ms-excel"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"zip", "application/zip"},
}};

std::string lower_extension(std::string_view file_name) {
  return core::ascii_lower(split_file_extension(file_name).second.value_or(""));
}

// The media type of content that no signature identified: text and SVG only.
std::string_view unsigned_content_type(std::string_view sample, std::string_view extension) {
  const bool utf8 = core::checked_utf8(sample).has_value();
  if (extension == "md" || extension == "txt") {
    // NUL is valid UTF-8, so it takes a test of its own to keep such content from passing as text.
    return utf8 && sample.find('\0') == std::string_view::npos ? "text/plain" : kOctetStream;
  }
  if (extension == "svg") {
    // The tag may follow an XML declaration or a comment, so it is searched for and not expected
    // at the start.
    return utf8 && core::ascii_lower(sample).find("<svg") != std::string::npos ? "image/svg+xml" : kOctetStream;
  }
  return kOctetStream;
}

std::string_view sniffed_media_type(std::string_view s, std::string_view extension) {
  // substr throws when the offset lies past the end, so a use with a non-zero offset needs a
  // length test before it.
  auto at = [&](std::size_t offset, std::string_view bytes) { return s.substr(offset).starts_with(bytes); };
  const std::size_t n = s.size();
  if (n >= 8 && at(0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (n >= 3 && at(0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (n >= 6 && (at(0, "GIF87a") || at(0, "GIF89a"))) return "image/gif";
  // Three formats share this container. Bytes 4 to 7 hold a size, so the format's own tag is
  // compared at offset 8.
  const bool riff = n >= 12 && at(0, "RIFF");
  if (riff && at(8, "WEBP")) return "image/webp";
  if (n >= 2 && at(0, "BM")) return "image/bmp";
  if (n >= 5 && at(0, "%PDF-")) return "application/pdf";
  if (riff && at(8, "WAVE")) return "audio/wav";
  if (riff && at(8, "AVI ")) return "video/x-msvideo";
  if (n >= 4 && at(0, "OggS")) return "audio/ogg";
  // Either an ID3 tag or the eleven set bits that open an MPEG audio frame: FF FB passes because
  // FB & E0 is E0, while FF D8 gives C0 and does not.
  if ((n >= 3 && at(0, "ID3")) || (n >= 2 && static_cast<unsigned char>(s[0]) == 0xFF &&
                                   (static_cast<unsigned char>(s[1]) & 0xE0) == 0xE0)) {
    return "audio/mpeg";
  }
  if (n >= 12 && at(4, "ftyp")) {
    if (extension == "mov") return "video/quicktime";
    if (extension == "m4a") return "audio/mp4";
    return "video/mp4";
  }
  if (n >= 4 && at(0, "\x1A\x45\xDF\xA3")) return extension == "webm" ? "video/webm" : kOctetStream;
  // Office documents and plain archives are all ZIP files, so the table decides by extension, and
  // one it does not list gives the octet stream. The "x." only makes a name the lookup can split;
  // the view returned points to a literal, not into this temporary.
  if (n >= 4 && at(0, std::string_view("PK\x03\x04", 4))) return media_type_from_extension("x." + std::string(extension));
  // The older Office formats share this signature, so the extension alone tells them apart.
  if (n >= 8 && at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    if (extension == "doc") return "application/msword";
    if (extension == "xls") return "application/vnd.ms-excel";
    if (extension == "ppt") return "application/vnd.ms-powerpoint";
    return kOctetStream;
  }
  return unsigned_content_type(s, extension);
}

}  // namespace

std::string_view media_type_from_extension(std::string_view file_name) {
  const std::string extension = lower_extension(file_name);
  for (const auto& row : kExtensionTypes) {
    if (row.extension == extension) return row.media_type;
  }
  return kOctetStream;
}

Result<std::string> detect_attachment_media_type(const std::filesystem::path& path, std::string_view file_name) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to inspect attachment: " + core::system_error_text(errno));
  std::array<char, 512> buffer{};
  ssize_t read_bytes = 0;
  // Only an interrupted read is repeated. A short or empty file simply gives a shorter sample,
  // which the length tests allow for.
  do {
    read_bytes = ::read(fd, buffer.data(), buffer.size());
  } while (read_bytes < 0 && errno == EINTR);
  // close may overwrite errno, so the cause is saved first. The value means something only when
  // the read failed.
  const int read_error = errno;
  ::close(fd);
  if (read_bytes < 0) return fail("Failed to inspect attachment: " + core::system_error_text(read_error));
  const std::string_view sample(buffer.data(), static_cast<std::size_t>(read_bytes));
  return std::string(sniffed_media_type(sample, lower_extension(file_name)));
}

KnowledgeAssetKind asset_kind_for_media_type(std::string_view media_type) {
  if (media_type.starts_with("image/")) return KnowledgeAssetKind::image;
  if (media_type.starts_with("video/")) return KnowledgeAssetKind::video;
  if (media_type.starts_with("audio/")) return KnowledgeAssetKind::audio;
  if (media_type == "application/pdf" || media_type == "text/plain") return KnowledgeAssetKind::document;
  // Matches Office types by fragment: "application/msword" contains "word" and the xlsx type
  // contains "officedocument". ZIP archives and the octet stream match nothing and stay plain
  // files.
  for (const std::string_view word : {"word", "excel", "powerpoint", "officedocument"}) {
    if (media_type.find(word) != std::string_view::npos) return KnowledgeAssetKind::document;
  }
  return KnowledgeAssetKind::file;
}

KnowledgeAsset build_knowledge_asset(std::string_view file_name, std::string media_type, KnowledgeAssetKind kind,
                                     std::uint64_t size_bytes, bool embed_images) {
  KnowledgeAsset asset;
  asset.display_name = std::string(file_name);
  asset.relative_path = managed_attachment_link(file_name);
  asset.kind = kind;
  asset.mime_type = std::move(media_type);
  asset.size_bytes = size_bytes;
  // Needs relative_path, set above. A PDF gets an ordinary link even when embed_images is true.
  asset.markdown =
      attachment_markdown(file_name, asset.relative_path, embed_images && kind == KnowledgeAssetKind::image);
  return asset;
}

}  // namespace orvane::memory
