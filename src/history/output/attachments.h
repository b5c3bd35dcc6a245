#pragma once
// The attachments of a voice-assistant output as the output history keeps
// them: a private copy of a generated image, a reference to a knowledge
// attachment, or only the metadata with the reason nothing was kept. Each
// kept file is bound to its SHA-256 digest at import.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"

namespace orvane::history {

struct KnowledgeReference {
  std::string relative_path;
  std::optional<std::string> sha256;
  bool operator==(const KnowledgeReference&) const = default;
};
struct GeneratedCopy {
  std::string file_name;  // "<asset id>.<png|jpg|webp>" inside the record's output folder
  std::string sha256;
  std::optional<std::string> source_temp_path;  // relative to the generated-image folder
  bool operator==(const GeneratedCopy&) const = default;
};
struct MetadataOnly {
  std::string reason;  // "source_unavailable", "unsupported_generated_type", "copy_failed", "source_changed"
  bool operator==(const MetadataOnly&) const = default;
};
using StoredOutputStorage = std::variant<KnowledgeReference, GeneratedCopy, MetadataOnly>;

struct StoredOutputAttachment {
  std::string asset_id;
  std::string display_name;
  std::string media_type;
  std::string kind;  // "image", "video", "audio", "document", "file"
  std::uint64_t size_bytes = 0;
  StoredOutputStorage storage;
  bool operator==(const StoredOutputAttachment&) const = default;
};

struct GeneratedImageSource {
  std::filesystem::path absolute_path;
};
struct KnowledgeSource {
  std::string reference;
};
using OutputAttachmentSource = std::variant<GeneratedImageSource, KnowledgeSource>;

struct OutputAttachmentInput {
  std::string display_name;
  std::string media_type;
  std::string kind;
  std::uint64_t size_bytes = 0;
  OutputAttachmentSource source;
};

// What the knowledge store tells about one of its attachments.
struct KnowledgeAttachmentInfo {
  std::filesystem::path absolute_path;
  std::string media_type;
  std::string kind;
  std::uint64_t size_bytes = 0;
};
inline constexpr std::string_view kKnowledgeAttachmentMissing = "Knowledge attachment does not exist";
// The knowledge store's inspection of a reference (config dir, reference).
using KnowledgeInspector =
    std::function<Result<KnowledgeAttachmentInfo>(const std::filesystem::path&, std::string_view)>;

// Never fails: a refused input becomes MetadataOnly with its reason.
StoredOutputAttachment import_output_attachment(const std::filesystem::path& config_dir,
                                                const std::filesystem::path& staging_dir,
                                                const OutputAttachmentInput& input,
                                                const KnowledgeInspector& inspect_knowledge);
// 64 lower-case hex digits of the file's SHA-256, read in 64 KiB pieces.
Result<std::string> hash_output_attachment(const std::filesystem::path& path);
// Best effort: deletes the generated-image sources the attachments name.
void remove_generated_image_sources(const std::filesystem::path& config_dir,
                                    const std::vector<StoredOutputAttachment>& attachments);

}  // namespace orvane::history
