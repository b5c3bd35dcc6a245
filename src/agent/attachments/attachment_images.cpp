/*
 * Checks an image attachment against what was registered for it and turns its bytes into RGBA
 * pixels. Revalidation finds the file again, opens it, compares its metadata, reads it and passes
 * the bytes to the content check, which looks at the signature and the header without decoding.
 * The bytes that passed are returned, so decoding needs no second read. Decoding is a separate
 * call that applies no pixel limit itself, so the content check has to come first.
 */
#include "agent/attachments/attachment_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "core/system_error.h"
#include "memory/assets/attachment_resolution.h"
#include "memory/assets/image_header.h"

namespace orvane::agent {

namespace attachment_images {

using Stream = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// The bytes as a read-only stream for the header readers; nothing for none.
Stream memory_stream(std::string_view bytes) {
  // A null stream is a valid result: unique_ptr does not call fclose on it, and format_of turns it
  // into no format.
  if (bytes.empty()) return Stream(nullptr, &std::fclose);
  // The stream reads from the caller's buffer without copying it, so the bytes must outlive the
  // stream. Mode "rb" means the buffer is not written to, which is what makes the const_cast
  // acceptable.
  return Stream(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), &std::fclose);
}

std::string_view media_type_of(memory::ImageFormat format) {
  switch (format) {
    case memory::ImageFormat::png: return "image/png";
    case memory::ImageFormat::jpeg: return "image/jpeg";
    case memory::ImageFormat::gif: return "image/gif";
    case memory::ImageFormat::webp: return "image/webp";
    // BMP is recognised but has no media type here; the empty result lets the caller tell it apart
    // from content with no known signature.
    case memory::ImageFormat::bmp: break;
  }
  return {};
}

Result<RgbaImage> decode_webp(std::string_view bytes) {
  int width = 0;
  int height = 0;
  std::uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height);
  if (rgba == nullptr) return fail("Failed to decode image: invalid WebP data");
  RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  // libwebp returns tightly packed rows, so one copy takes the whole image. The factors are
  // widened first so that the product is not computed in int. The buffer belongs to libwebp and
  // must go back through WebPFree.
  image.pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  WebPFree(rgba);
  return image;
}

Result<RgbaImage> decode_with_pixbuf(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // The loader has to be closed even after a failed write. The error slot is passed only if the
  // write succeeded, because GLib does not allow a second error to be stored over one already set,
  // and the first reason is the one reported.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the decoded pixbuf, so this new copy must be made before the loader is
  // released. It also guarantees four channels; FALSE means no colour is turned transparent.
  GdkPixbuf* rgba = decoded != nullptr ? gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0) : nullptr;
  g_object_unref(loader);
  if (rgba == nullptr) {
    // The message is copied before the error that owns it is freed. A null error is possible when
    // loading succeeded but gave no pixbuf.
    const std::string reason = error != nullptr ? error->message : "unsupported image data";
    g_clear_error(&error);
    return fail("Failed to decode image: " + reason);
  }
  RgbaImage image{static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba)),
                  static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba)), {}};
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  // Source rows may carry padding, so rows are copied one at a time. At width 3 a packed row is 12
  // bytes, and row 2 goes from offset 2 * stride to offset 24.
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  image.pixels.resize(row_bytes * image.height);
  for (std::size_t row = 0; row < image.height; ++row) {
    std::memcpy(image.pixels.data() + row * row_bytes, pixels + row * stride, row_bytes);
  }
  g_object_unref(rgba);
  return image;
}

// The format the bytes' signature names; nothing for other content.
std::optional<memory::ImageFormat> format_of(std::FILE* stream) {
  if (stream == nullptr) return std::nullopt;
  auto format = memory::detect_image_format(stream);
  // A failed read and an unknown signature both end as no format.
  return format ? *format : std::nullopt;
}

}  // namespace attachment_images

Result<std::string> validate_attachment_image(std::string_view bytes, std::string_view expected_media_type) {
  const auto stream = attachment_images::memory_stream(bytes);
  const auto format = attachment_images::format_of(stream.get());
  if (!format) return fail("Attachment is not a supported raster image");
  const std::string_view media_type = attachment_images::media_type_of(*format);
  if (media_type.empty()) {
    return fail(
        "This image type cannot be inspected; PNG, JPEG, GIF, and WebP are supported. The attachment can still be sent "
        "as a file.");
  }
  if (media_type != expected_media_type) return fail("Attachment image type changed during validation");
  const auto dimensions = memory::read_image_dimensions(stream.get(), *format);
  if (!dimensions) return fail("Failed to read raster image dimensions");
  // Widened before multiplying: 65,536 by 65,536 would come out as 0 in 32 bits and pass. The
  // limit itself is allowed, so 8,000 by 5,000 pixels is still accepted.
  if (static_cast<std::uint64_t>(dimensions->width) * dimensions->height > kMaxInspectedImagePixels) {
    return fail(fmt::format(
        "Image dimensions exceed the {} pixel inspection limit. The attachment can still be sent as a file.",
        kMaxInspectedImagePixels));
  }
  return std::string(media_type);
}

Result<InspectedImage> revalidate_attachment_image(const ImageInspectionRequest& request) {
  std::filesystem::path path = request.path;
  std::string media_type = request.media_type;
  // An absolute reference is a plain local file and keeps its registered path. Any other names a
  // managed asset, which is resolved again so that its current path and type are compared with the
  // registered ones.
  if (!request.reference.starts_with('/')) {
    auto inspected = memory::inspect_knowledge_attachment(request.config_dir, request.reference);
    if (!inspected) return fail(inspected.error());
    path = inspected->path;
    media_type = inspected->asset.mime_type;
  }
  if (media_type != request.media_type) return fail("Attachment image type changed after it was selected");
  auto opened = open_file_checked(path, true, kMaxInspectedImageBytes);
  if (!opened) return fail("Failed to safely open image: " + fmt_safe_file_error(opened.error()));
  const SafeFileMetadata& metadata = opened->metadata();
  // The metadata comes from the opened file. Modification time and file identity are compared only
  // if they were recorded; final path and size must match in any case.
  const bool same = opened->final_path() == request.path && metadata.size == request.size_bytes &&
                    (!request.modified_time || metadata.modified_time_ns == *request.modified_time) &&
                    (!request.file_id || metadata.file_id() == *request.file_id);
  if (!same) return fail("Attachment image changed after it was selected");
  // Reads through the file opened above rather than by path, so the bytes belong to the file whose
  // metadata was compared.
  auto bytes = read_opened_file(*opened);
  if (!bytes) return fail(image_read_error_message(bytes.error()));
  auto validated = validate_attachment_image(*bytes, request.media_type);
  if (!validated) return fail(validated.error());
  return InspectedImage{std::move(*bytes), std::move(*validated), metadata.size};
}

std::string image_read_error_message(const std::error_code& error) {
  return "Failed to read image: " + core::system_error_text(error);
}

Result<RgbaImage> decode_attachment_image(std::string_view bytes) {
  const auto stream = attachment_images::memory_stream(bytes);
  // Chosen by signature, not by the registered media type. Content without a known signature also
  // goes to the pixbuf loader, which then reports the failure.
  if (attachment_images::format_of(stream.get()) == memory::ImageFormat::webp) return attachment_images::decode_webp(bytes);
  return attachment_images::decode_with_pixbuf(bytes);
}

}  // namespace orvane::agent
