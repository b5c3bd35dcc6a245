#pragma once
// The knowledge attachment commands: preview and existence of a note's
// attachment, and the chunked upload (begin, raw-body chunks, commit, abort).
// The file work runs on the blocking pool.
#include <cstdint>
#include <optional>
#include <string>

#include "app/ipc/typed_command.h"
#include "memory/assets/knowledge_asset_json.h"

namespace orvane::app::ipc {

struct AssetPathArgs {
  std::string asset_path;
  static constexpr auto fields() { return std::tuple{arg_field("assetPath", &AssetPathArgs::asset_path)}; }
};
struct BeginUploadArgs {
  std::string file_name;
  std::optional<std::string> media_type;
  std::uint64_t total_bytes = 0;
  std::optional<memory::KnowledgeAssetUploadSource> source;
  static constexpr auto fields() {
    return std::tuple{arg_field("fileName", &BeginUploadArgs::file_name),
                      arg_field("mediaType", &BeginUploadArgs::media_type),
                      arg_field("totalBytes", &BeginUploadArgs::total_bytes),
                      arg_field("source", &BeginUploadArgs::source)};
  }
};
struct UploadIdArgs {
  std::string upload_id;
  static constexpr auto fields() { return std::tuple{arg_field("uploadId", &UploadIdArgs::upload_id)}; }
};

// The attachment as a data URL.
Task<std::string> get_knowledge_asset_preview_data_url(CommandCall call, AssetPathArgs args);
Task<bool> knowledge_asset_exists(CommandCall call, AssetPathArgs args);
Task<Answer<memory::UploadSessionInfo>> begin_knowledge_asset_upload(CommandCall call, BeginUploadArgs args);
// The chunk's bytes with the upload id and offset in the call's headers.
Task<void> append_knowledge_asset_upload_chunk(CommandCall call, RawBody body);
Task<Answer<memory::KnowledgeAsset>> commit_knowledge_asset_upload(CommandCall call, UploadIdArgs args);
Task<void> abort_knowledge_asset_upload(CommandCall call, UploadIdArgs args);

}  // namespace orvane::app::ipc
