/*
 * Turns a link written in a note into a file on disk in three stages: resolving finds the file,
 * inspecting adds checks and the asset record, previewing adds picture limits and the data URL.
 * Each later stage calls the one before it, so a preview does not load a file that the folder
 * checks refused. A missing file is an empty result in the first stage and becomes an error in the
 * second. Nothing is cached, so every call looks at the disk again.
 */
#include "memory/assets/attachment_resolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/base64.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "memory/assets/attachment_names.h"
#include "memory/assets/image_header.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// These match the five formats image_header.h can measure, so an image type outside the list stops
// before check_preview_dimensions runs.
constexpr std::array<std::string_view, 5> kPreviewTypes{"image/png", "image/jpeg", "image/gif", "image/webp",
                                                        "image/bmp"};

// A folder to search, with the flag that tells inspection which link form to rebuild.
struct Candidate {
  fs::path folder;
  bool legacy;
};

bool is_link_or_directory(const fs::file_status& status) {
  return status.type() == fs::file_type::directory || status.type() == fs::file_type::symlink;
}

// The file in one candidate folder: found, absent (nothing) or refused.
Result<std::optional<ResolvedKnowledgeAttachment>> resolve_in(const Candidate& candidate, const std::string& name) {
  std::error_code error;
  const fs::file_status folder_status = fs::symlink_status(candidate.folder, error);
  // Absence is tested before the error code because a missing path can set both. The other order
  // would turn a missing folder into a failure and keep the next candidate from being searched.
  if (folder_status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) return fail("Knowledge attachment directory cannot be inspected");
  if (!is_real_directory(folder_status)) return fail("Knowledge attachment directory is not a real directory");
  const fs::path file = candidate.folder / name;
  const fs::file_status file_status = fs::symlink_status(file, error);
  if (file_status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) return fail("Knowledge attachment cannot be inspected");
  if (is_link_or_directory(file_status)) return fail("Knowledge attachment is not a regular file");
  // Both sides are made canonical because config_dir may itself pass through links, and a
  // canonical file would then not match the raw folder path. The parent must equal the folder
  // exactly, so a file one level deeper is refused too.
  const fs::path canonical_folder = fs::canonical(candidate.folder, error);
  if (error) return fail("Failed to resolve knowledge attachment directory");
  fs::path canonical_file = fs::canonical(file, error);
  if (error) return fail("Failed to resolve knowledge attachment");
  if (canonical_file.parent_path() != canonical_folder) return fail("Knowledge attachment resolves outside assets");
  return ResolvedKnowledgeAttachment{std::move(canonical_file), name, candidate.legacy};
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The picture's size from its header; checked before the whole file is read.
Result<void> check_preview_dimensions(const fs::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return fail("Failed to open image preview: " + core::system_error_text(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);
  auto format = detect_image_format(file.get());
  if (!format) return fail("Failed to detect image preview format: " + format.error());
  if (!*format) return fail("Failed to read image preview dimensions: unsupported image format");
  auto dimensions = read_image_dimensions(file.get(), **format);
  if (!dimensions) return fail("Failed to read image preview dimensions: " + dimensions.error());
  // Widened to 64 bits before multiplying, as the product of two 32-bit sides can exceed 32 bits.
  // 8000 x 5000 is exactly 40,000,000 and passes; 8001 x 5000 gives 40,005,000 and is refused.
  if (std::uint64_t{dimensions->width} * dimensions->height > kMaxPreviewPixels) {
    return fail("Image preview dimensions exceed the safety limit");
  }
  return {};
}

}  // namespace

Result<std::optional<ResolvedKnowledgeAttachment>> resolve_knowledge_attachment(const fs::path& config_dir,
                                                                                std::string_view link) {
  auto validated = validate_attachment_link(link);
  if (!validated) return fail(validated.error());
  std::vector<Candidate> candidates;
  // A legacy link tries the old folder first and then the current one, so it still works once its
  // file has been moved. A plain link does not look in the old folder.
  if (validated->legacy) candidates.push_back({legacy_knowledge_assets_dir(config_dir), true});
  candidates.push_back({knowledge_assets_dir(config_dir), false});
  for (const Candidate& candidate : candidates) {
    auto found = resolve_in(candidate, validated->file_name);
    // Stops at the first error as well as at the first hit; only an absent file moves on to the
    // next folder.
    if (!found || *found) return found;
  }
  return std::nullopt;
}

Result<InspectedKnowledgeAttachment> inspect_knowledge_attachment(const fs::path& config_dir, std::string_view link) {
  auto resolved = resolve_knowledge_attachment(config_dir, link);
  if (!resolved) return fail(resolved.error());
  if (!*resolved) return fail("Knowledge attachment does not exist");
  const ResolvedKnowledgeAttachment& found = **resolved;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(found.path, error);
  if (error) return fail("Knowledge attachment cannot be inspected");
  if (size == 0) return fail("Knowledge attachment has an unsupported size");
  const std::string display_name = found.path.filename().string();
  if (display_name.empty() || !core::checked_utf8(display_name)) {
    return fail("Knowledge attachment filename is not valid UTF-8");
  }
  const fs::file_status status = fs::status(found.path, error);
  if (error) return fail("Failed to inspect knowledge attachment: " + core::system_error_text(error));
  if (is_link_or_directory(status)) return fail("Knowledge attachment is not a regular file");
  auto media_type = detect_attachment_media_type(found.path, display_name);
  if (!media_type) return fail(media_type.error());
  const KnowledgeAssetKind kind = asset_kind_for_media_type(*media_type);
  KnowledgeAsset asset = build_knowledge_asset(display_name, std::move(*media_type), kind, size, false);
  // The call above is not told the folder, so a legacy file gets its link and markdown rewritten
  // to name .assets.
  if (found.from_legacy_folder) {
    asset.relative_path = legacy_attachment_link(found.file_name);
    asset.markdown = attachment_markdown(display_name, asset.relative_path, kind == KnowledgeAssetKind::image);
  }
  return InspectedKnowledgeAttachment{found.path, std::move(asset)};
}

Result<KnowledgeAssetPreview> knowledge_asset_preview_data_url(const fs::path& config_dir, std::string_view link) {
  auto inspected = inspect_knowledge_attachment(config_dir, link);
  if (!inspected) return fail(inspected.error());
  const KnowledgeAsset& asset = inspected->asset;
  if (asset.kind != KnowledgeAssetKind::image) return fail("Only image attachments can be previewed as data URLs");
  // Checked before the file is loaded, as base64 grows it by a third: 10,485,760 bytes make
  // 3,495,254 groups of up to three, four characters each, or 13,981,016 characters.
  if (asset.size_bytes > kMaxPreviewBytes) {
    return fail(fmt::format("Image preview exceeds the {} byte limit", kMaxPreviewBytes));
  }
  if (std::ranges::find(kPreviewTypes, asset.mime_type) == kPreviewTypes.end()) {
    return fail("This image type cannot be rendered inline");
  }
  // The byte limit alone is not enough, since a small compressed file can unpack to a huge picture
  // in whatever renders the URL.
  if (auto checked = check_preview_dimensions(inspected->path); !checked) return fail(checked.error());
  auto bytes = core::read_file_bytes(inspected->path);
  if (!bytes) return fail("Failed to read image preview: " + core::system_error_text(bytes.error()));
  return KnowledgeAssetPreview{"data:" + asset.mime_type + ";base64," + core::base64_encode(*bytes), asset.mime_type,
                               asset.size_bytes};
}

}  // namespace orvane::memory
