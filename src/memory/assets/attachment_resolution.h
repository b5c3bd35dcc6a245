#pragma once
// From a note's attachment link to a checked file on disk: resolution finds
// the file (the legacy folder first for links that name it) and refuses
// links, folders and anything that leads out of the attachment folder;
// inspection adds the checks on the file and builds its record; the preview
// returns a picture as a data URL. Read only; any thread (blocking).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "memory/assets/media_types.h"

namespace orvane::memory {

inline constexpr std::uint64_t kMaxPreviewBytes = 10'485'760;
inline constexpr std::uint64_t kMaxPreviewPixels = 40'000'000;

struct ResolvedKnowledgeAttachment {
  std::filesystem::path path;  // canonical
  std::string file_name;       // decoded from the link
  bool from_legacy_folder = false;
};

struct InspectedKnowledgeAttachment {
  std::filesystem::path path;  // canonical
  KnowledgeAsset asset;
};

struct KnowledgeAssetPreview {
  std::string data_url;
  std::string mime_type;
  std::uint64_t size_bytes = 0;
};

// Nothing when no candidate folder holds the file.
Result<std::optional<ResolvedKnowledgeAttachment>> resolve_knowledge_attachment(const std::filesystem::path& config_dir,
                                                                                std::string_view link);
Result<InspectedKnowledgeAttachment> inspect_knowledge_attachment(const std::filesystem::path& config_dir,
                                                                  std::string_view link);
Result<KnowledgeAssetPreview> knowledge_asset_preview_data_url(const std::filesystem::path& config_dir,
                                                               std::string_view link);

}  // namespace orvane::memory
