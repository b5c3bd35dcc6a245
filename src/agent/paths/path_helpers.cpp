/*
 * Reduces paths to their components and rebuilds them in one spelling, and matches skill links
 * against the list of skills. Normalisation, key, equality and hash all go through joined, so they
 * agree on what a separator or an empty component means. The work is on text alone; the file
 * system is not consulted.
 */
#include "agent/paths/path_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/text.h"

namespace orvane::agent {
namespace path_helpers {

// The parts are views into `path` and must not outlive it. Empty components vanish: "/a//b\c"
// gives a, b, c.
std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joined(std::string_view path, bool keep_leading_dot) {
  const bool absolute = path.starts_with('/') || path.starts_with('\\');
  std::string out = absolute ? "/" : "";
  bool first = true;
  for (std::string_view part : split_components(path)) {
    // With keep_leading_dot, "./a" stays "./a", while "a/./b" becomes "a/b" and "/./a" becomes
    // "/a". `first` is cleared even for a dropped part, so "././a" keeps just one dot.
    const bool keep = part != "." || (keep_leading_dot && first && !absolute);
    first = false;
    if (!keep) continue;
    if (!out.empty() && !out.ends_with('/')) out += '/';
    out += part;
  }
  return out;
}

}  // namespace path_helpers

std::filesystem::path normalize_path_components(std::string_view path) { return path_helpers::joined(path, false); }

std::string memory_path_key(std::string_view path) { return path_helpers::joined(path, true); }

bool same_memory_path(std::string_view a, std::string_view b) { return memory_path_key(a) == memory_path_key(b); }

// Hashes the key, not the raw text, so that paths equal under same_memory_path get equal hashes,
// as a hash table requires.
std::size_t MemoryPathHash::operator()(std::string_view path) const { return std::hash<std::string>{}(memory_path_key(path)); }

std::string_view attachment_kind(KnowledgeAttachmentKind kind) {
  switch (kind) {
    case KnowledgeAttachmentKind::image: return "image";
    case KnowledgeAttachmentKind::video: return "video";
    case KnowledgeAttachmentKind::audio: return "audio";
    case KnowledgeAttachmentKind::document: return "document";
    case KnowledgeAttachmentKind::file: break;
  }
  return "file";
}

bool is_usable_skill_link(std::string_view text, std::span<const skills::SkillEntry> skills) {
  const std::string_view wanted = core::trim_white_space(text);
  return std::any_of(skills.begin(), skills.end(), [&](const skills::SkillEntry& skill) {
    if (!skill.enabled || skill.scope != skills::SkillScope::voice_assistant) return false;
    // The whole link is rebuilt from the skill's name and compared. The two names excluded below
    // do not affect user skills.
    if (skill.source == skills::SkillSource::user) return wanted == fmt::format("skills/voice_assistant/{}/SKILL.md", skill.name);
    return skill.name != "zov" && skill.name != "语音修改" && wanted == "builtin://" + skill.name;
  });
}

}  // namespace orvane::agent
