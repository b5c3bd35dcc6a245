/*
 * Pairs the members of three attachment records with their JSON keys and compiles the codecs once.
 * The specialisations must stand before the explicit instantiations at the end. Those match the
 * extern template lines in the header, which leave users of the header to link against the
 * definitions made here.
 */
#include "memory/assets/knowledge_asset_json.h"

#include <tuple>

namespace orvane::json {

template <>
struct RecordTraits<memory::KnowledgeAsset> {
  using R = memory::KnowledgeAsset;
  static constexpr std::string_view name = "KnowledgeAsset";
  static constexpr auto fields = std::tuple{
      field("displayName", &R::display_name), field("relativePath", &R::relative_path), field("kind", &R::kind),
      field("mimeType", &R::mime_type),       field("sizeBytes", &R::size_bytes),       field("markdown", &R::markdown),
  };
};

// This is also the form of the staging .json file, which start writes and append and commit read
// back, so a renamed key affects uploads already under way.
template <>
struct RecordTraits<memory::UploadMetadata> {
  using R = memory::UploadMetadata;
  static constexpr std::string_view name = "UploadMetadata";
  static constexpr auto fields = std::tuple{
      field("uploadId", &R::upload_id),
      field("fileName", &R::file_name),
      field("mediaType", &R::media_type),
      field("totalBytes", &R::total_bytes),
  };
};

template <>
struct RecordTraits<memory::UploadSessionInfo> {
  using R = memory::UploadSessionInfo;
  static constexpr std::string_view name = "UploadSessionInfo";
  static constexpr auto fields = std::tuple{
      field("uploadId", &R::upload_id),
      field("nextOffset", &R::next_offset),
      field("maxChunkBytes", &R::max_chunk_bytes),
  };
};

template struct RecordCodec<memory::KnowledgeAsset>;
template struct RecordCodec<memory::UploadMetadata>;
template struct RecordCodec<memory::UploadSessionInfo>;

}  // namespace orvane::json
