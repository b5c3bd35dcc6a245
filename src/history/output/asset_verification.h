/*
 * Declares the read side of output attachments: the limits for previews, the structs handed to the
 * caller and the functions that fill them. The detail and preview structs are results built on
 * request and serialized through the codecs at the end, while the stored attachment types come
 * from attachments.h. Functions that may touch a knowledge file take the inspector as a parameter.
 */
#pragma once
// Checking the files behind a record's output attachments on every use, the
// detail view of an output, image previews as data URLs, and the verified
// path for showing a file in its folder. Everything here only reads.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/record_codec.h"
#include "history/output/attachments.h"
#include "history/output/manifest.h"

namespace orvane::history {

// 10 x 1024 x 1024 bytes, inclusive. It is applied to the recorded size and again to the size on
// disk.
inline constexpr std::uint64_t kMaxPreviewBytes = 10'485'760;
inline constexpr std::uint64_t kMaxPreviewPixels = 40'000'000;
// Width and height bound a box the thumbnail is fitted into; usually only one side reaches its
// limit.
inline constexpr int kThumbnailWidth = 360;
inline constexpr int kThumbnailHeight = 240;

struct TranscriptionOutputAttachment {
  std::string asset_id;
  std::string display_name;
  std::string media_type;
  std::string kind;
  std::uint64_t size_bytes = 0;
  std::string availability;  // "available", "available_unverified", "changed", "missing", "unavailable", "not_retained"
  // True only when the digest matched and the type and size allow a preview. It reflects the
  // moment of the check, so a later preview request can still fail.
  bool previewable = false;
};

struct TranscriptionOutputDetail : OutputDelivery {
  // Copied from the manifest when there is one to read, otherwise from the record's output
  // summary.
  std::uint8_t schema_version = 0;
  std::vector<TranscriptionOutputAttachment> attachments;
};

struct OutputAssetPreview {
  std::string data_url;
  // Describes the data URL, not the stored attachment: a thumbnail of a JPEG says "image/png".
  std::string media_type;
};

// Returns the canonical path of a generated copy without looking at its content; callers compare
// the digest themselves.
Result<std::filesystem::path> resolve_stored_output_file(const std::filesystem::path& config_dir,
                                                         std::string_view record_id, std::string_view asset_id,
                                                         std::string_view file_name);
std::string output_attachment_availability(const std::filesystem::path& config_dir, std::string_view record_id,
                                           const StoredOutputAttachment& attachment,
                                           const KnowledgeInspector& inspect_knowledge);
std::vector<TranscriptionOutputAttachment> output_attachment_views(const std::filesystem::path& config_dir,
                                                                   std::string_view record_id,
                                                                   const std::vector<StoredOutputAttachment>& attachments,
                                                                   const KnowledgeInspector& inspect_knowledge);
Result<std::filesystem::path> verify_output_attachment_file(const std::filesystem::path& config_dir,
                                                            std::string_view record_id,
                                                            const StoredOutputAttachment& attachment,
                                                            const KnowledgeInspector& inspect_knowledge);
// Checks the content before giving out the path where a digest was recorded. The path is only as
// current as that check, so use it at once and do not store it.
Result<std::filesystem::path> resolve_output_asset_for_reveal(const std::filesystem::path& config_dir,
                                                              std::string_view record_id, std::string_view asset_id,
                                                              const KnowledgeInspector& inspect_knowledge);
// The variant is "original" or "thumbnail"; another value is an error, not a fallback.
Result<OutputAssetPreview> read_output_asset_preview(const std::filesystem::path& config_dir,
                                                     std::string_view record_id, std::string_view asset_id,
                                                     std::string_view variant,
                                                     const KnowledgeInspector& inspect_knowledge);
// None when the record has no output summary.
Result<std::optional<TranscriptionOutputDetail>> read_output_detail(const std::filesystem::path& config_dir,
                                                                    std::string_view record_id,
                                                                    const KnowledgeInspector& inspect_knowledge);

std::string write_output_detail(const std::optional<TranscriptionOutputDetail>& detail);
std::string write_output_preview(const OutputAssetPreview& preview);

}  // namespace orvane::history

// Their JSON, compiled once in the .cpp.
namespace orvane::json {
// Passes Codec on to the record codec, so the generic JSON functions accept the type. The extern
// template below keeps each including file from instantiating the codec again.
template <>
struct Codec<history::TranscriptionOutputDetail> : RecordCodec<history::TranscriptionOutputDetail> {};
extern template struct RecordCodec<history::TranscriptionOutputDetail>;
template <>
struct Codec<history::OutputAssetPreview> : RecordCodec<history::OutputAssetPreview> {};
extern template struct RecordCodec<history::OutputAssetPreview>;
}  // namespace orvane::json
