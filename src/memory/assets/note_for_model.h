#pragma once
// One knowledge note loaded for a language model from a location the model
// chose ("memory/knowledge/<name>.md", "knowledge/<name>.md", "./<name>.md" or
// "<name>.md"): only a regular Markdown file directly in the knowledge folder.
// Blocks on the file system: callers run it on the blocking pool.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "memory/assets/media_types.h"

namespace orvane::memory {

inline constexpr std::string_view kUnverifiedAttachmentNotice =
    "A managed attachment reference could not be verified and was omitted from sendable attachments.";

struct KnowledgeNoteForModel {
  std::string location;    // "memory/knowledge/" + the file name
  std::string model_text;  // the body rendered for a model, without marking
  // The attachments the body references that passed their checks, in the
  // order of first reference, one per relative path, each with Markdown that
  // carries the note's own label: what a caller may send as files.
  std::vector<KnowledgeAsset> attachments;
  // One kUnverifiedAttachmentNotice per reference that failed its check, in
  // body order; repeated references repeat it.
  std::vector<std::string> notices;
  std::filesystem::path path;  // canonical
  std::string body;            // without front matter
};

Result<KnowledgeNoteForModel> load_knowledge_note_for_model(const std::filesystem::path& config_dir,
                                                            std::string_view location);

}  // namespace orvane::memory
