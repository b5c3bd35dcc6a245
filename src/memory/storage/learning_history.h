#pragma once
// What memory learning wrote, one JSON record per line under "memory/.learning":
// "me.jsonl", "dictionary.jsonl", and "knowledge/<canonical stem>.jsonl" per note.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>


#include "core/result.h"
#include "json/record_codec.h"

namespace orvane::memory {

struct LearningHistoryMe {};
struct LearningHistoryDictionary {};
struct LearningHistoryKnowledge {
  std::string title;
};
using LearningHistoryTarget = std::variant<LearningHistoryMe, LearningHistoryDictionary, LearningHistoryKnowledge>;

struct LearningHistoryRecord {
  std::string at;
  std::string summary;
  std::string episode_id;
};

std::filesystem::path learning_history_path(const std::filesystem::path& config_dir,
                                            const LearningHistoryTarget& target);

// Appends {at (UTC, whole seconds, "Z"), trimmed summary, trimmed episode id}
// as one line; a blank summary or episode id writes nothing.
Result<LearningHistoryRecord> append_learning_history(const std::filesystem::path& config_dir,
                                                      const LearningHistoryTarget& target, std::string_view summary,
                                                      std::string_view episode_id);

// Newest first; no file gives an empty list; malformed lines are skipped with a warning.
Result<std::vector<LearningHistoryRecord>> read_learning_history(const std::filesystem::path& config_dir,
                                                                 const LearningHistoryTarget& target);

// The records as compact JSON text: an array of {at, summary, episode_id}, keys in that order.
std::string learning_history_json_text(const std::vector<LearningHistoryRecord>& records);

// Moves a note's history to the file of its new title, appending to one
// that exists. Titles with the same file leave it alone.
Result<void> move_knowledge_learning_history(const std::filesystem::path& config_dir, std::string_view old_title,
                                             std::string_view new_title);

}  // namespace orvane::memory

// Their JSON, compiled once in the .cpp.
namespace orvane::json {
template <>
struct Codec<memory::LearningHistoryRecord> : RecordCodec<memory::LearningHistoryRecord> {};
extern template struct RecordCodec<memory::LearningHistoryRecord>;
}  // namespace orvane::json
