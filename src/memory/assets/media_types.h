#pragma once
// What an attachment is: its media type, judged by its first bytes with the
// name's extension only refining containers and text, its kind, and the
// KnowledgeAsset record with the Markdown that references it. Any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

enum class KnowledgeAssetKind : std::uint8_t { image, video, audio, document, file };

struct KnowledgeAsset {
  std::string display_name;   // the file name as stored
  std::string relative_path;  // the link a note uses: "./assets/<encoded name>"
  KnowledgeAssetKind kind = KnowledgeAssetKind::file;
  std::string mime_type;
  std::uint64_t size_bytes = 0;
  std::string markdown;  // "![name](path)" for embedded images, "[name](path)" otherwise
};

// By the lower-cased extension; "application/octet-stream" when unknown.
std::string_view media_type_from_extension(std::string_view file_name);

// Reads at most the first 512 bytes of the file.
Result<std::string> detect_attachment_media_type(const std::filesystem::path& path, std::string_view file_name);

KnowledgeAssetKind asset_kind_for_media_type(std::string_view media_type);

KnowledgeAsset build_knowledge_asset(std::string_view file_name, std::string media_type, KnowledgeAssetKind kind,
                                     std::uint64_t size_bytes, bool embed_images);

}  // namespace orvane::memory
