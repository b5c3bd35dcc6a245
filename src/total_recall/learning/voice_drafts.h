#pragma once
// The dictation text the system itself pasted at a voice-paste event, found
// in the dictation history, so the learning agent can tell it from what the
// user typed. The history is read by its owner and handed in as plain records.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "total_recall/event.h"

namespace orvane::total_recall::learning {

// The fields of a dictation history record that the evidence uses.
struct DictationRecord {
  std::string id;
  std::string text;
  std::string status;       // "success" for a finished dictation
  std::string record_type;  // "voice_input" or "voice_assistant"
  std::int64_t timestamp = 0;  // Unix seconds
  std::optional<std::uint64_t> ai_duration_ms{};
};

struct DictationHistoryError {
  enum class Kind : std::uint8_t { read, parse } kind;
  std::string text;
};

// The history's records (none when it has none), or why it could not be read.
using DictationHistory = std::expected<std::vector<DictationRecord>, DictationHistoryError>;
using DictationHistoryReader = std::function<DictationHistory(const std::filesystem::path& config_dir)>;

struct VoiceDraftEvidence {
  std::string event_id;
  std::string record_id;
  std::string draft_text;  // trimmed, at most 800 characters
  bool truncated = false;
  bool operator==(const VoiceDraftEvidence&) const = default;
};

// For each voice-paste event in order, the one closest successful record of
// its type within 30 s; a tie gives nothing, and a record serves one event.
// A history that could not be read is logged and gives no evidence.
std::vector<VoiceDraftEvidence> collect_voice_draft_evidence(const std::vector<TotalRecallEvent>& events,
                                                             const DictationHistory& history);

}  // namespace orvane::total_recall::learning
