#pragma once
// The knowledge sections of the assistant prompt: the two always-loaded notes
// with the attachments they link, and the index of every other note (which
// the chat's system prompt embeds too); a secret's value in a body or a
// description is masked. Blocking reads.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent/attachments/note_attachments.h"

namespace orvane::agent {

// "# 知识库" with the notes of memory/knowledge and the legacy notes of
// memory/; nothing when there is none and no archived note either.
std::optional<std::string> build_knowledge_target_entries(const std::filesystem::path& config_dir);

struct AlwaysLoadedKnowledge {
  std::optional<std::string> section;  // "# 关于我与常用资料", when a note has a body
  std::vector<AttachmentCandidate> attachments;  // of the included notes, 关于我 first
};
AlwaysLoadedKnowledge load_always_loaded_knowledge(const std::filesystem::path& config_dir);

}  // namespace orvane::agent
