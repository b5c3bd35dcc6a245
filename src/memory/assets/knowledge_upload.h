#pragma once
// Chunked attachment upload. An upload is nothing but two files in the
// private staging folder "memory/.system/knowledge-asset-imports": "<id>.part"
// with the bytes received so far and "<id>.json" with its UploadMetadata, so
// it survives a restart. Begin creates them, append adds to the payload,
// commit publishes the payload into the assets folder under a name that
// overwrites nothing, abort removes them. Uploads nobody finished are removed
// by a later begin after 24 hours.
//
// One process-wide lock makes the four operations strictly one at a time.
// They block on the file system: run them on the blocking pool.
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "memory/assets/media_types.h"
#include "memory/assets/upload_types.h"

namespace orvane::memory {

inline constexpr std::uint64_t kStaleUploadAgeSecs = 86'400;

struct UploadStagingPaths {
  std::filesystem::path payload_path;
  std::filesystem::path metadata_path;
};

std::filesystem::path knowledge_asset_imports_dir(const std::filesystem::path& config_dir);
// Only the lower-case hyphenated form of a UUID passes.
Result<void> parse_canonical_upload_id(std::string_view upload_id);
Result<UploadStagingPaths> upload_staging_paths(const std::filesystem::path& config_dir, std::string_view upload_id);

Result<UploadSessionInfo> start_knowledge_asset_upload(const std::filesystem::path& config_dir,
                                                       const BeginUploadRequest& request);
Result<UploadProgress> append_knowledge_asset_chunk(const std::filesystem::path& config_dir,
                                                    const AppendChunkRequest& request);
Result<KnowledgeAsset> commit_knowledge_asset(const std::filesystem::path& config_dir, std::string_view upload_id);
// The id and whether any staging file was removed; no upload is no failure.
Result<std::pair<std::string, bool>> discard_knowledge_asset_upload(const std::filesystem::path& config_dir,
                                                                    std::string_view upload_id);

}  // namespace orvane::memory
