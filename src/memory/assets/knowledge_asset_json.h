#pragma once
// The JSON forms of attachments, compiled once in knowledge_asset_json.cpp:
// KnowledgeAsset {displayName, relativePath, kind, mimeType, sizeBytes,
// markdown}; UploadMetadata {uploadId, fileName, mediaType, totalBytes};
// UploadSessionInfo {uploadId, nextOffset, maxChunkBytes}; the upload source
// "paste" or "drop".
#include "json/read_write.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "memory/assets/media_types.h"
#include "memory/assets/upload_types.h"

namespace orvane::json {

template <>
struct EnumTraits<memory::KnowledgeAssetKind> {
  static constexpr std::pair<memory::KnowledgeAssetKind, std::string_view> variants[] = {
      {memory::KnowledgeAssetKind::image, "image"},
      {memory::KnowledgeAssetKind::video, "video"},
      {memory::KnowledgeAssetKind::audio, "audio"},
      {memory::KnowledgeAssetKind::document, "document"},
      {memory::KnowledgeAssetKind::file, "file"}};
};
template <>
struct EnumTraits<memory::KnowledgeAssetUploadSource> {
  static constexpr std::pair<memory::KnowledgeAssetUploadSource, std::string_view> variants[] = {
      {memory::KnowledgeAssetUploadSource::paste, "paste"}, {memory::KnowledgeAssetUploadSource::drop, "drop"}};
};
template <>
struct Codec<memory::KnowledgeAsset> : RecordCodec<memory::KnowledgeAsset> {};
extern template struct RecordCodec<memory::KnowledgeAsset>;
template <>
struct Codec<memory::UploadMetadata> : RecordCodec<memory::UploadMetadata> {};
extern template struct RecordCodec<memory::UploadMetadata>;
template <>
struct Codec<memory::UploadSessionInfo> : RecordCodec<memory::UploadSessionInfo> {};
extern template struct RecordCodec<memory::UploadSessionInfo>;

}  // namespace orvane::json
