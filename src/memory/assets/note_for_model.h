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
#include "memory/assets/note_rendering.h"

namespace orvane::memory {

struct KnowledgeNoteForModel {
  std::string location;    // "memory/knowledge/" + the file name
  std::string model_text;  // the body rendered for a model, without marking
  // The body's attachment links in order, for the attachment checks that
  // decide which of them are sent as files.
  std::vector<AttachmentReference> attachment_references;
  std::filesystem::path path;  // canonical
  std::string body;            // without front matter
};

Result<KnowledgeNoteForModel> load_knowledge_note_for_model(const std::filesystem::path& config_dir,
                                                            std::string_view location);

}  // namespace orvane::memory
