#pragma once
// Small path rules several tools share: the lexical normalisation of
// components, the key equality of the memory read-revision ledger, the
// names of knowledge attachment kinds, and the skill links chat runs may
// read. Both "/" and "\" separate components here. Any thread may call.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "skills/skill_entry.h"

namespace orvane::agent {

// The components joined with "/", every "." left out; ".." kept as it is.
std::filesystem::path normalize_path_components(std::string_view path);

// Ledger keys: the component sequence (a "." survives only at the start of
// a relative path), letter case significant. Equal keys are the same path.
std::string memory_path_key(std::string_view path);
bool same_memory_path(std::string_view a, std::string_view b);
struct MemoryPathHash {
  std::size_t operator()(std::string_view path) const;
};

enum class KnowledgeAttachmentKind { image, video, audio, document, file };
// "image", "video", "audio", "document", "file".
std::string_view attachment_kind(KnowledgeAttachmentKind kind);

// The trimmed text is the link of an enabled voice-assistant skill:
// "skills/voice_assistant/<name>/SKILL.md" for a user skill, "builtin://<name>"
// for a built-in one other than "zov" and "语音修改"; compared exactly.
bool is_usable_skill_link(std::string_view text, std::span<const skills::SkillEntry> skills);

}  // namespace orvane::agent
