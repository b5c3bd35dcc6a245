/*
 * Compares the files behind a history record's output attachments with what was stored about them,
 * then yields a detail view, a path to show or an image preview. Reveal and preview go from the
 * record to its manifest to one attachment; the detail view takes the same path for the whole
 * list. An attachment's storage decides the check: a knowledge reference is inspected where it
 * lies, a generated copy is resolved inside the record's own folder, and anything else has no file
 * to check. Results are not kept between calls, so each call looks at the disk again.
 */
#include "history/output/asset_verification.h"

#include <cmath>

#include "core/base64.h"
#include "core/digest.h"
#include "history/file_io.h"
#include "history/output/image_preview.h"
#include "history/output/output_paths.h"
#include "history/path_ids.h"
#include "json/record.h"

namespace orvane::json {
template <>
struct RecordTraits<history::TranscriptionOutputAttachment> {
  using T = history::TranscriptionOutputAttachment;
  static constexpr std::string_view name = "TranscriptionOutputAttachment";
  static constexpr auto fields = std::tuple{
      field("asset_id", &T::asset_id),     field("display_name", &T::display_name), field("media_type", &T::media_type),
      field("kind", &T::kind),             field("size_bytes", &T::size_bytes),     field("availability", &T::availability),
      field("previewable", &T::previewable)};
};
template <>
struct RecordTraits<history::TranscriptionOutputDetail> {
  using T = history::TranscriptionOutputDetail;
  static constexpr std::string_view name = "TranscriptionOutputDetail";
  // Members inherited from OutputDelivery are listed beside the detail's own, so the base does not
  // show up as a nested object. A member added to either struct stays out of the JSON until it is
  // listed here.
  static constexpr auto fields = std::tuple{field("schema_version", &T::schema_version),
                                            field("generated_text", &T::generated_text),
                                            field("output_mode", &T::output_mode),
                                            field("text_delivery", &T::text_delivery),
                                            field("attachment_delivery", &T::attachment_delivery),
                                            field("send_verification", &T::send_verification),
                                            field("user_notice", &T::user_notice, omit_when_absent),
                                            field("attachments", &T::attachments)};
};
template <>
struct RecordTraits<history::OutputAssetPreview> {
  using T = history::OutputAssetPreview;
  static constexpr std::string_view name = "OutputAssetPreview";
  static constexpr auto fields = std::tuple{field("data_url", &T::data_url), field("media_type", &T::media_type)};
};
// These two instantiations pair with the extern template declarations in the header. They must
// follow the RecordTraits specializations above, which the codec needs, and removing one leaves
// other translation units with unresolved symbols.
template struct RecordCodec<history::TranscriptionOutputDetail>;
template struct RecordCodec<history::OutputAssetPreview>;
}  // namespace orvane::json

namespace orvane::history {

namespace fs = std::filesystem;

namespace {

bool is_previewable_media_type(std::string_view media_type) {
  for (const auto type : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"}) {
    if (media_type == type) return true;
  }
  return false;
}

// Judges by the recorded metadata alone and opens no file, so callers still have to verify the
// content. The size limit is inclusive: a recorded 10'485'760 bytes passes, one byte more does
// not.
bool can_preview(const StoredOutputAttachment& attachment) {
  return attachment.kind == "image" && is_previewable_media_type(attachment.media_type) &&
         attachment.size_bytes <= kMaxPreviewBytes;
}

// Cheap test made before any hashing. A knowledge file whose size, media type or kind no longer
// matches the record is treated as changed without its content being read.
bool differs(const KnowledgeAttachmentInfo& info, const StoredOutputAttachment& attachment) {
  return info.size_bytes != attachment.size_bytes || info.media_type != attachment.media_type ||
         info.kind != attachment.kind;
}

Result<KnowledgeAttachmentInfo> inspect(const KnowledgeInspector& inspect_knowledge, const fs::path& config_dir,
                                        std::string_view reference) {
  // Calling an empty std::function would throw, so an absent inspector is reported as a missing
  // attachment. output_attachment_availability() then maps this message to "missing".
  if (!inspect_knowledge) return fail(std::string(kKnowledgeAttachmentMissing));
  return inspect_knowledge(config_dir, reference);
}

// Accepts a single path component of 1 to 255 bytes. Both slash styles, the two dot names and
// control characters are refused, because the name is later joined to the record's folder.
bool valid_stored_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    // Both bytes are tested together, since 80..9F alone also occur as continuation bytes of
    // ordinary characters. C2 85 (U+0085) is refused, while C2 A0 (U+00A0) passes.
    if (static_cast<unsigned char>(name[i]) == 0xc2 && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9f)
      return false;
  }
  return true;
}

// Returns a pointer into the caller's vector, or null when the id is not listed. It is valid only
// while that vector lives and is not resized, which is why find_available_attachment() returns a
// copy.
const StoredOutputAttachment* find_stored_output(const std::vector<StoredOutputAttachment>& attachments,
                                                 std::string_view asset_id) {
  for (const auto& attachment : attachments) {
    if (attachment.asset_id == asset_id) return &attachment;
  }
  return nullptr;
}

// Steps shared by the reveal and the preview: the record, its available
// output and the attachment named by the asset id.
Result<StoredOutputAttachment> find_available_attachment(const fs::path& config_dir, std::string_view record_id,
                                                         std::string_view asset_id) {
  auto record = find_transcription_record(config_dir, record_id);
  if (!record) return fail(record.error());
  if (!record->output_summary || record->output_summary->detail_state != "available")
    return fail("Output history is unavailable");
  auto manifest = read_output_manifest(config_dir, record_id);
  if (!manifest) return fail(manifest.error());
  // The outer result reports a failed read, the inner optional an absent manifest. A record may
  // say "available" and still have no manifest, so both levels are tested before dereferencing.
  if (!*manifest) return fail("Output history is unavailable");
  const StoredOutputAttachment* attachment = find_stored_output((*manifest)->attachments, asset_id);
  if (!attachment) return fail("Output attachment does not belong to this record");
  return *attachment;
}

// A side of the thumbnail: rounded to the nearest pixel, at least one.
int scaled_side(double side, double factor) { return static_cast<int>(std::max<long>(1, std::lround(side * factor))); }

}  // namespace

Result<fs::path> resolve_stored_output_file(const fs::path& config_dir, std::string_view record_id,
                                            std::string_view asset_id, std::string_view file_name) {
  if (auto valid = check_path_id(asset_id, "asset"); !valid) return fail(valid.error());
  if (!valid_stored_file_name(file_name)) return fail("Invalid stored output file name");
  // The dot belongs to the prefix: asset id "ab" accepts "ab.png" but not "abc.png". This ties the
  // file name in a manifest to its own attachment, following the naming used by
  // import_generated().
  if (!file_name.starts_with(std::string(asset_id) + "."))
    return fail("Stored output file does not match its asset id");
  auto dir = output_history_record_dir(config_dir, record_id);
  if (!dir) return fail(dir.error());
  const fs::path file = *dir / std::string(file_name);
  std::error_code error;
  // symlink_status() describes the link itself, whereas status() would follow it and hide that the
  // entry is a link. The message for a missing file is compared word for word in
  // output_attachment_availability(), so change both together.
  const auto status = fs::symlink_status(file, error);
  if (error || status.type() == fs::file_type::not_found) return fail("Stored output file is missing");
  if (status.type() == fs::file_type::directory || status.type() == fs::file_type::symlink)
    return fail("Stored output file is not a regular file");
  const fs::path canonical_dir = fs::canonical(*dir, error);
  if (error) return fail("Failed to resolve output history directory: " + error.message());
  const fs::path canonical_file = fs::canonical(file, error);
  if (error) return fail("Failed to resolve stored output file: " + error.message());
  // Both sides are canonical, so a link somewhere above the record folder changes them alike and
  // causes no false mismatch. The file must lie directly in that folder, not in a subfolder.
  if (canonical_file.parent_path() != canonical_dir) return fail("Stored output file resolves outside its record");
  return canonical_file;
}

// Maps each outcome to one of the availability words and never fails. Metadata is compared first,
// then the whole file is hashed, so the cost grows with the size of the attachments listed.
std::string output_attachment_availability(const fs::path& config_dir, std::string_view record_id,
                                           const StoredOutputAttachment& attachment,
                                           const KnowledgeInspector& inspect_knowledge) {
  std::optional<std::string> expected_digest;
  fs::path file;
  if (const auto* reference = std::get_if<KnowledgeReference>(&attachment.storage)) {
    auto info = inspect(inspect_knowledge, config_dir, reference->relative_path);
    // Only this exact message means the file is gone; any other inspection error becomes
    // "unavailable".
    if (!info) return info.error() == kKnowledgeAttachmentMissing ? "missing" : "unavailable";
    if (differs(*info, attachment)) return "changed";
    // Without a recorded digest, matching metadata is all that can be confirmed. Import leaves the
    // digest out for knowledge files above its hashing limit or when hashing failed.
    if (!reference->sha256) return "available_unverified";
    expected_digest = reference->sha256;
    file = info->absolute_path;
  } else if (const auto* copy = std::get_if<GeneratedCopy>(&attachment.storage)) {
    auto resolved = resolve_stored_output_file(config_dir, record_id, attachment.asset_id, copy->file_name);
    if (!resolved) return resolved.error() == "Stored output file is missing" ? "missing" : "unavailable";
    expected_digest = copy->sha256;
    file = *resolved;
  } else {
    return "not_retained";
  }
  auto digest = hash_output_attachment(file);
  if (!digest) return "unavailable";
  // expected_digest is set on both paths that get here: the reference branch returns early without
  // one, and a generated copy carries its own.
  return *digest == *expected_digest ? "available" : "changed";
}

std::vector<TranscriptionOutputAttachment> output_attachment_views(const fs::path& config_dir,
                                                                   std::string_view record_id,
                                                                   const std::vector<StoredOutputAttachment>& attachments,
                                                                   const KnowledgeInspector& inspect_knowledge) {
  std::vector<TranscriptionOutputAttachment> views;
  for (const auto& attachment : attachments) {
    TranscriptionOutputAttachment view{attachment.asset_id,  attachment.display_name,
                                       attachment.media_type, attachment.kind,
                                       attachment.size_bytes, output_attachment_availability(
                                                                  config_dir, record_id, attachment, inspect_knowledge),
                                       false};
    // Requires exactly "available", so an unverified reference is not offered for preview;
    // read_output_asset_preview() refuses it for the same reason.
    view.previewable = view.availability == "available" && can_preview(attachment);
    views.push_back(std::move(view));
  }
  return views;
}

// Same checks as output_attachment_availability(), but with a path or an error message as the
// result. Keep the two in step, or the detail view will call an attachment available that cannot
// be revealed, or the reverse.
Result<fs::path> verify_output_attachment_file(const fs::path& config_dir, std::string_view record_id,
                                               const StoredOutputAttachment& attachment,
                                               const KnowledgeInspector& inspect_knowledge) {
  if (const auto* reference = std::get_if<KnowledgeReference>(&attachment.storage)) {
    auto info = inspect(inspect_knowledge, config_dir, reference->relative_path);
    if (!info) return fail(info.error());
    if (differs(*info, attachment)) return fail("The original output attachment has changed");
    // A reference stored without a digest can still be revealed once its metadata matches,
    // although it cannot be previewed.
    if (!reference->sha256) return info->absolute_path;
    auto digest = hash_output_attachment(info->absolute_path);
    if (!digest) return fail("The output attachment is unavailable");
    if (*digest != *reference->sha256) return fail("The original output attachment has changed");
    return info->absolute_path;
  }
  if (const auto* copy = std::get_if<GeneratedCopy>(&attachment.storage)) {
    auto resolved = resolve_stored_output_file(config_dir, record_id, attachment.asset_id, copy->file_name);
    if (!resolved) return fail(resolved.error());
    auto digest = hash_output_attachment(*resolved);
    if (!digest) return fail("The output attachment is unavailable");
    if (*digest != copy->sha256) return fail("The stored output attachment has changed");
    return *resolved;
  }
  return fail("The original output attachment was not retained");
}

Result<fs::path> resolve_output_asset_for_reveal(const fs::path& config_dir, std::string_view record_id,
                                                 std::string_view asset_id,
                                                 const KnowledgeInspector& inspect_knowledge) {
  if (auto valid = check_path_id(asset_id, "asset"); !valid) return fail(valid.error());
  auto attachment = find_available_attachment(config_dir, record_id, asset_id);
  if (!attachment) return fail(attachment.error());
  return verify_output_attachment_file(config_dir, record_id, *attachment, inspect_knowledge);
}

// Checks run from cheap to costly: ids and metadata, file size, digest, detected format, header
// dimensions, and only then a full decode. A failure at one step keeps the later ones from running
// on that file.
Result<OutputAssetPreview> read_output_asset_preview(const fs::path& config_dir, std::string_view record_id,
                                                     std::string_view asset_id, std::string_view variant,
                                                     const KnowledgeInspector& inspect_knowledge) {
  if (auto valid = check_path_id(asset_id, "asset"); !valid) return fail(valid.error());
  if (variant != "original" && variant != "thumbnail") return fail("Unsupported output preview variant");
  auto attachment = find_available_attachment(config_dir, record_id, asset_id);
  if (!attachment) return fail(attachment.error());
  if (!can_preview(*attachment)) return fail("This output attachment cannot be previewed");

  fs::path file;
  std::string expected_digest;
  if (const auto* reference = std::get_if<KnowledgeReference>(&attachment->storage)) {
    if (!reference->sha256) return fail("The original output attachment was not retained");
    auto info = inspect(inspect_knowledge, config_dir, reference->relative_path);
    if (!info) return fail(info.error());
    if (differs(*info, *attachment)) return fail("The original output attachment has changed");
    file = info->absolute_path;
    expected_digest = *reference->sha256;
  } else if (const auto* copy = std::get_if<GeneratedCopy>(&attachment->storage)) {
    auto resolved = resolve_stored_output_file(config_dir, record_id, attachment->asset_id, copy->file_name);
    if (!resolved) return fail(resolved.error());
    file = *resolved;
    expected_digest = copy->sha256;
  } else {
    return fail("The original output attachment was not retained");
  }

  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return fail("Output attachment is unavailable");
  // The size on disk is tested before reading, so a file that has grown far beyond its recorded
  // size is not loaded into memory. An empty file is refused even if the record also says zero.
  if (size < 1 || size > kMaxPreviewBytes || size != attachment->size_bytes)
    return fail("The original output attachment has changed");
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail("Output attachment is unavailable");
  // Hashes the bytes already in memory, and the preview is built from that same buffer. A change
  // to the file after the read therefore cannot reach the result.
  if (core::sha256_hex(*bytes) != expected_digest) return fail("The original output attachment has changed");

  const auto format = detect_image_format(*bytes);
  if (!format) return fail("Output attachment is not a supported image");
  // The data URL carries the recorded media type, so it has to agree with the format found in the
  // content; a JPEG recorded as "image/png" is refused.
  if (image_media_type(*format) != attachment->media_type)
    return fail("Output attachment type does not match its content");
  auto dimensions = read_image_size(*bytes, *format);
  if (!dimensions) return fail("Output attachment image is invalid");
  // Taken from the image header before decoding, because a small compressed file can expand to a
  // huge bitmap. 8000 x 5000 is exactly 40'000'000 and passes; 8000 x 5001 does not.
  if (dimensions->width * dimensions->height > kMaxPreviewPixels)
    return fail("Output attachment dimensions exceed the safety limit");
  // Decoded for both variants, so an image with a valid header but a broken body is refused even
  // when the original bytes would be returned.
  auto decoded = DecodedImage::decode(*bytes, *format);
  if (!decoded) return fail("Output attachment image is invalid");

  if (variant == "original")
    return OutputAssetPreview{"data:" + attachment->media_type + ";base64," + core::base64_encode(*bytes),
                              attachment->media_type};
  const double width = decoded->width();
  const double height = decoded->height();
  // The smaller ratio makes the image fit both limits and keeps its proportions. For 1920 x 1080
  // the ratios are 0.1875 and about 0.222, so 0.1875 gives 360 x 203 (202.5 rounded up). Small
  // images are enlarged: 100 x 50 becomes 360 x 180.
  const double factor = std::min(kThumbnailWidth / width, kThumbnailHeight / height);
  auto png = decoded->scaled_png(scaled_side(width, factor), scaled_side(height, factor));
  if (!png) return fail("Failed to render output attachment thumbnail");
  return OutputAssetPreview{"data:image/png;base64," + core::base64_encode(*png), "image/png"};
}

// Three outcomes: no summary gives nullopt, "available" reads the manifest and checks its files,
// and "unavailable" is an error. A state other than these two falls through to a detail built from
// the record alone.
Result<std::optional<TranscriptionOutputDetail>> read_output_detail(const fs::path& config_dir,
                                                                    std::string_view record_id,
                                                                    const KnowledgeInspector& inspect_knowledge) {
  auto record = find_transcription_record(config_dir, record_id);
  if (!record) return fail(record.error());
  if (!record->output_summary) return std::nullopt;
  const auto& summary = *record->output_summary;
  if (summary.detail_state == "available") {
    auto manifest = read_output_manifest(config_dir, record_id);
    if (!manifest) return fail(manifest.error());
    // Here an absent manifest is an error rather than nullopt, since nullopt already means that
    // the record has no output summary.
    if (!*manifest) return fail("Output history manifest is unavailable");
    const auto& m = **manifest;
    // The manifest initialises the OutputDelivery base, so the delivery fields are copied from it;
    // the attachment views are computed afresh.
    return TranscriptionOutputDetail{
        m, m.schema_version, output_attachment_views(config_dir, record_id, m.attachments, inspect_knowledge)};
  }
  if (summary.detail_state == "unavailable") return fail("Output history detail is unavailable");
  // With no manifest to draw on, the record's text stands in for the generated text and its error
  // message for the notice. The output mode is "unknown" and the attachment list stays empty.
  return TranscriptionOutputDetail{{.generated_text = record->text,
                                    .output_mode = "unknown",
                                    .text_delivery = summary.text_delivery,
                                    .attachment_delivery = summary.attachment_delivery,
                                    .send_verification = summary.send_verification,
                                    .user_notice = record->error_message},
                                   summary.schema_version,
                                   {}};
}

std::string write_output_detail(const std::optional<TranscriptionOutputDetail>& detail) {
  // An absent detail becomes the JSON literal null, so the caller receives valid JSON either way.
  return detail ? json::write_compact(*detail) : std::string("null");
}

std::string write_output_preview(const OutputAssetPreview& preview) { return json::write_compact(preview); }

}  // namespace orvane::history
