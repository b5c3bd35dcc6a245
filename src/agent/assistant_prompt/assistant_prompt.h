#pragma once
// The system prompt of one voice-assistant run, rebuilt for every run from
// the fixed sections and the user's files: skills, style, dictionary, the
// two always-loaded notes, the knowledge index and the moment of the key
// press. With it come the hashes of the memory files it injected and the
// attachments it prepared. Never fails; blocking reads: the blocking pool.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent/attachments/note_attachments.h"
#include "core/clock.h"
#include "input/focus_info.h"

namespace orvane::agent {

enum class AssistantScreenState : std::uint8_t { window_captured, screen_captured, capture_failed, capture_disabled };

// A Total Recall segment the run may load on demand.
struct RecallSegmentHint {
  std::string segment_id;
  std::uint64_t image_count = 0;
};

// A memory file the prompt injected: its hash, absent when the file is missing.
struct MemoryFileSnapshot {
  std::filesystem::path path;
  std::optional<std::string> sha256;
  bool operator==(const MemoryFileSnapshot&) const = default;
};

struct AssistantPromptContext {
  std::string prompt;
  std::vector<MemoryFileSnapshot> memory_snapshots;  // style.md, then dictionary.md
  std::vector<AttachmentCandidate> prepared_attachments;
};

AssistantPromptContext build_assistant_prompt_context(const std::filesystem::path& config_dir,
                                                      const std::optional<input::FocusInfo>& focus,
                                                      AssistantScreenState screen,
                                                      const std::optional<RecallSegmentHint>& recall_hint,
                                                      const core::Clock& clock = core::system_clock());

}  // namespace orvane::agent
