/*
 * Reads width and height from the header of a picture without decoding its pixels. Detection runs
 * first and rewinds the stream; the caller then hands the same stream and the detected format to
 * the reader, which picks one parser per format. The parsers count offsets from the start of the
 * file, so the stream must stand at byte 0. Their results pass through one shared check that
 * refuses a zero side.
 */
#include "memory/assets/image_header.h"

#include <webp/decode.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/system_error.h"

namespace orvane::memory {

namespace {

constexpr std::string_view kTruncated = "unexpected end of image header";

// Up to `count` bytes from the stream's current offset; fewer at its end.
Result<std::string> read_up_to(std::FILE* stream, std::size_t count) {
  // A short count alone is not an error, since the stream may simply have ended; ferror tells the
  // two apart.
  std::string bytes(count, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, count, stream);
  if (got < count && std::ferror(stream)) return fail(core::system_error_text(errno));
  bytes.resize(got);
  return bytes;
}

Result<std::string> read_exactly(std::FILE* stream, std::size_t count) {
  auto bytes = read_up_to(stream, count);
  if (bytes && bytes->size() < count) return fail(std::string(kTruncated));
  return bytes;
}

// The cast matters where char is signed: byte 0xFF would otherwise widen to 0xFFFFFFFF and spoil
// the shifts and ORs built on it.
std::uint32_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
std::uint32_t big_endian16(std::string_view b, std::size_t at) { return byte_at(b, at) << 8 | byte_at(b, at + 1); }
std::uint32_t big_endian32(std::string_view b, std::size_t at) {
  return big_endian16(b, at) << 16 | big_endian16(b, at + 2);
}
std::uint32_t little_endian16(std::string_view b, std::size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }
std::uint32_t little_endian32(std::string_view b, std::size_t at) {
  return little_endian16(b, at) | little_endian16(b, at + 2) << 16;
}

Result<ImageDimensions> checked(ImageDimensions dimensions, std::string_view format) {
  if (dimensions.width == 0 || dimensions.height == 0) return fail(std::string(format) + " image has no pixels");
  return dimensions;
}

Result<ImageDimensions> png_dimensions(std::FILE* stream) {
  // Covers the 8-byte signature, the chunk length at 8, the chunk name at 12, the width at 16 and
  // the height at 20, both big-endian. A width stored as 00 00 03 20 reads as 800.
  auto header = read_exactly(stream, 24);
  if (!header) return fail(header.error());
  if (header->substr(12, 4) != "IHDR") return fail("PNG header chunk is missing");
  return checked({big_endian32(*header, 16), big_endian32(*header, 20)}, "PNG");
}

Result<ImageDimensions> gif_dimensions(std::FILE* stream) {
  auto header = read_exactly(stream, 10);
  if (!header) return fail(header.error());
  return checked({little_endian16(*header, 6), little_endian16(*header, 8)}, "GIF");
}

Result<ImageDimensions> bmp_dimensions(std::FILE* stream) {
  auto header = read_exactly(stream, 26);
  if (!header) return fail(header.error());
  // The size of the info header tells the layouts apart: 12 means 16-bit sides at 18 and 20, the
  // larger ones hold 32-bit sides at 18 and 22. The 26 bytes read cover both.
  const std::uint32_t info_size = little_endian32(*header, 14);
  if (info_size == 12) return checked({little_endian16(*header, 18), little_endian16(*header, 20)}, "BMP");
  if (info_size < 40 || info_size > 124) return fail("BMP info header has an unsupported size");
  // Width and height are signed; a negative height marks rows stored top-down.
  const auto width = static_cast<std::int32_t>(little_endian32(*header, 18));
  const auto height = static_cast<std::int32_t>(little_endian32(*header, 22));
  // The smallest int32 is refused because std::abs of it overflows. A height of -600 becomes 600,
  // and a height of 0 is left to the shared check.
  if (width <= 0 || height == std::numeric_limits<std::int32_t>::min()) return fail("BMP image has invalid dimensions");
  return checked({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height))}, "BMP");
}

Result<ImageDimensions> webp_dimensions(std::FILE* stream) {
  // The RIFF header and the first chunk's header hold the canvas size.
  auto header = read_up_to(stream, 64);
  if (!header) return fail(header.error());
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(header->data()), header->size(), &width, &height)) {
    return fail("WebP header is invalid");
  }
  return checked({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, "WebP");
}

// C4, C8 and CC lie in the same range but do not start a frame: Huffman tables, a reserved code
// and arithmetic coding conditions.
bool is_frame_header(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers from the start of image to the first frame header.
Result<ImageDimensions> jpeg_dimensions(std::FILE* stream) {
  auto start = read_exactly(stream, 2);
  if (!start) return fail(start.error());
  for (;;) {
    int c = std::fgetc(stream);
    // More FF bytes may follow as fill, so the loop below skips them until the byte that names the
    // marker.
    if (c != 0xFF) return fail(std::string(c == EOF ? kTruncated : "JPEG marker is missing"));
    while (c == 0xFF) c = std::fgetc(stream);
    if (c == EOF) return fail(std::string(kTruncated));
    const auto marker = static_cast<std::uint32_t>(c);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a segment
    if (marker == 0xD9 || marker == 0xDA) return fail("JPEG frame header is missing");
    auto length = read_exactly(stream, 2);
    if (!length) return fail(length.error());
    // The length counts its own two bytes, hence the minimum of 2 and the skip of segment - 2
    // below: a stored 16 leaves 14 bytes to pass.
    const std::uint32_t segment = big_endian16(*length, 0);
    if (segment < 2) return fail("JPEG segment length is invalid");
    if (is_frame_header(marker)) {
      // Sample precision at 0, height at 1, width at 3; the height comes first, unlike in PNG, GIF
      // and BMP.
      auto frame = read_exactly(stream, 5);
      if (!frame) return fail(frame.error());
      return checked({big_endian16(*frame, 3), big_endian16(*frame, 1)}, "JPEG");
    }
    // Seeking past the end of a file succeeds, so a cut-off file shows up as an end of stream at
    // the next marker.
    if (std::fseek(stream, static_cast<long>(segment - 2), SEEK_CUR) != 0) {
      return fail(core::system_error_text(errno));
    }
  }
}

}  // namespace

Result<std::optional<ImageFormat>> detect_image_format(std::FILE* stream) {
  auto head = read_up_to(stream, 12);
  if (!head) return fail(head.error());
  std::rewind(stream);
  const std::string_view bytes = *head;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::gif;
  // The length is tested first because substr(8) throws on a head shorter than 8 bytes. Bytes 4 to
  // 7 hold the RIFF size and are not compared.
  if (bytes.size() == 12 && bytes.starts_with("RIFF") && bytes.substr(8) == "WEBP") return ImageFormat::webp;
  if (bytes.starts_with("BM")) return ImageFormat::bmp;
  return std::nullopt;
}

Result<ImageDimensions> read_image_dimensions(std::FILE* stream, ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return png_dimensions(stream);
    case ImageFormat::jpeg:
      return jpeg_dimensions(stream);
    case ImageFormat::gif:
      return gif_dimensions(stream);
    case ImageFormat::webp:
      return webp_dimensions(stream);
    case ImageFormat::bmp:
      return bmp_dimensions(stream);
  }
  return fail("unsupported image format");
}

}  // namespace orvane::memory
